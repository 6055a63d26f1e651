#!/usr/bin/env bash
# Installs what is missing, builds the program, makes the demo data root on first use and starts the
# wizard on it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
./tools/setup.sh
cmake -S "$ROOT" -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The program and its tools only (the file-operation module in the build's engine root, the test
# caller); the test binaries are built by tools/test.sh.
cmake --build build -j "$(nproc)" --target zarumi_rendo zarumi_fileops_install zarumi_test_caller
# The demo is made on first use and left alone afterwards: it stands for the all-users data folder
# (the data root is its "quenda/zuvudizizav", the home folder of AppInfo.ini), the program folder with
# AppInfo.ini and the registry stand-in naming the installed accounting product.
DEMO_ROOT=${ZARUMI_DEMO_ROOT:-${XDG_DATA_HOME:-$HOME/.local/share}/zarumi-rendo/demo}
# The program's own Firebird root (made by the build, with the file-operation module in plugins/udr).
export FIREBIRD="$ROOT/build/firebird" FIREBIRD_LOCK="$ROOT/build/firebird/lock"
python3 tools/build_data_root.py --root "$DEMO_ROOT/quenda/zuvudizizav" \
  --program-dir "$DEMO_ROOT/program" --registry-file "$DEMO_ROOT/registry.ini" \
  --fileops-conf "$FIREBIRD/plugins/udr/zarumi_fileops.conf"
# The installation folder (the program folder's parent) holds the analysis dump's scripts.
mkdir -p "$DEMO_ROOT/init" && cp -f build/init/*.sql "$DEMO_ROOT/init/"
export ZARUMI_DATA_ROOT="$DEMO_ROOT" ZARUMI_PROGRAM_DIR="$DEMO_ROOT/program" \
  ZARUMI_REGISTRY="$DEMO_ROOT/registry.ini"
# Printing works without a printer: the "PDF" printer writes each document into this folder.
export ZARUMI_PDF_PRINTER="${ZARUMI_PDF_PRINTER:-$DEMO_ROOT/pdf}"
if [ ! -x build/src/zarumi_rendo ]; then
  echo "The wizard is not built yet; nothing to start." >&2
  exit 1
fi
exec build/src/zarumi_rendo "$@"
