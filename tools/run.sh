#!/usr/bin/env bash
# Installs what is missing, builds the program, installs it into the demo folder, makes the demo data
# root on first use and starts the wizard on it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
./tools/setup.sh
# Configured once; after that ninja runs cmake again itself whenever a CMakeLists.txt changed.
if [ ! -f build/build.ninja ]; then
  cmake -S "$ROOT" -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# The program and its tools only (the file-operation module in the build's engine root, the test
# caller, the preview); the test binaries are built by tools/test.sh.
cmake --build build -j "$(nproc)" --target zarumi_rendo zarumi_fileops_install zarumi_test_caller zarumi_print_preview
# The demo folder stands for the installation folder and the all-users data folder at once: the
# installed layout (cmake/InstallLayout.cmake: program/, firebird/, init/, sql/), the data root
# "quenda/zuvudizizav" (the home folder of AppInfo.ini) and the registry stand-in naming the installed
# accounting product. Files the install finds unchanged are left alone.
DEMO_ROOT=${ZARUMI_DEMO_ROOT:-${XDG_DATA_HOME:-$HOME/.local/share}/zarumi-rendo/demo}
cmake --install build --prefix "$DEMO_ROOT" >/dev/null
# The data root is made on first use and left alone afterwards; the builder also writes the
# file-operation module's configuration beside the module, which names this root's folders.
FILEOPS_CONF="$DEMO_ROOT/firebird/plugins/udr/zarumi_fileops.conf"
if [ ! -d "$DEMO_ROOT/quenda/zuvudizizav" ] || [ ! -f "$FILEOPS_CONF" ]; then
  FIREBIRD="$DEMO_ROOT/firebird" FIREBIRD_LOCK="$DEMO_ROOT/firebird/lock" \
    python3 tools/build_data_root.py --root "$DEMO_ROOT/quenda/zuvudizizav" \
    --program-dir "$DEMO_ROOT/program" --registry-file "$DEMO_ROOT/registry.ini" --fileops-conf "$FILEOPS_CONF"
fi
# The installed program finds its engine root, init/ and sql/ beside its own folder.
export ZARUMI_DATA_ROOT="$DEMO_ROOT" ZARUMI_REGISTRY="$DEMO_ROOT/registry.ini"
# Printing works without a printer: the "PDF" printer writes each document into this folder.
export ZARUMI_PDF_PRINTER="${ZARUMI_PDF_PRINTER:-$DEMO_ROOT/pdf}"
exec "$DEMO_ROOT/program/zarumi_rendo" "$@"
