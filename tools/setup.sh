#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: nothing is fetched when all are present.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build ccache pkg-config lld
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-qpa-plugins libqt6opengl6-dev qt6-translations-l10n
  firebird3.0-server-core libfbclient2 firebird-dev firebird3.0-utils firebird3.0-server
  libboost-dev
  libcurl4-openssl-dev libssl-dev libzip-dev liblhasa-dev libxcb1-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  python3 python3-pyftpdlib openssl
  xvfb xauth xdotool libpugixml-dev poppler-utils
  cups-daemon cups-client
  openbox
  gdb
  libeatmydata1
)

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# The user the test command's database server and network fakes run as when the tests run as root
# (tools/test-services.sh): a system user without a login or a home, which owns nothing but the test
# services' own folders, so that no request a test sends can reach a file of the machine. A developer
# who is not root runs them as himself.
TEST_SERVER_USER=zarumi-test
if [ "$(id -u)" -eq 0 ] && ! getent passwd "$TEST_SERVER_USER" >/dev/null; then
  getent group "$TEST_SERVER_USER" >/dev/null || groupadd --system "$TEST_SERVER_USER"
  useradd --system --gid "$TEST_SERVER_USER" --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin "$TEST_SERVER_USER"
fi

# One query for all of them: a start of dpkg-query per package cost most of the second start of run.sh.
declare -A installed=()
while read -r p; do installed[$p]=1; done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
                                             sed -n 's/ install ok installed$//p')
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
export DEBIAN_FRONTEND=noninteractive
# The packaged Firebird service must not start on its own: tests run a private server.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
fi
echo "setup: installing ${missing[*]}" >&2
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
