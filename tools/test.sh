#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build first, then the library
# tests again under AddressSanitizer + UndefinedBehaviorSanitizer. Exits non-zero on any failure.
set -uo pipefail

usage() {
  cat <<'EOF_USAGE'
Usage: tools/test.sh

Installs what is missing (tools/setup.sh), builds into build/, runs every test there, then builds the
library tests with AddressSanitizer + UndefinedBehaviorSanitizer into build-asan/ and runs them again.
Ends with "ALL TESTS PASSED" and exit status 0, or "TESTS FAILED" and 1. It takes no arguments; to run
one test or one suite, see tests/README.md ("Running one test").
EOF_USAGE
}
# The whole run takes an hour: an argument it does not know must not start it.
if [ $# -gt 0 ]; then
  case "$1" in
    -h|--help) [ $# -eq 1 ] && { usage; exit 0; } ;;
  esac
  echo "test.sh: unknown argument: $* (tools/test.sh --help)" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
ROOT=$(pwd)

# One line per phase with its duration, so a CI log shows where the time goes.
phase_start=$SECONDS
phase() { # name: ends the phase that ran since the last call
  echo "== phase $1: $((SECONDS - phase_start)) s" >&2
  phase_start=$SECONDS
}

./tools/setup.sh || exit 1
phase setup

# As many jobs as cores for the tests too: they keep every core busy (two cores over 90 % at -j2), and
# more jobs than cores made a two-core run no faster.
JOBS=$(nproc)
status=0
checkout_before=$(git status --porcelain 2>/dev/null)

build() { # dir, target ("all" for everything), extra cmake args...
  local dir=$1 target=$2; shift 2
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null || return 1
  cmake --build "$dir" -j "$JOBS" --target "$target" || return 1
}

# The ten tests that took longest, from the logs ctest wrote in each build folder.
slowest() { # build dirs...
  local dir
  for dir in "$@"; do
    [ -f "$dir/Testing/Temporary/LastTest.log" ] || continue
    awk -v dir="$dir" '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
                       /^Test time = / && name != "" { printf "%9.1f s  %s  %s\n", $4, dir, name; name = "" }' \
      "$dir/Testing/Temporary/LastTest.log"
  done | sort -rn | head -10
}

# Services the tests need run for the whole command and stop at its end.
services_up() { [ -x tools/test-services.sh ] && tools/test-services.sh start "$1"; return 0; }
services_down() { [ -x tools/test-services.sh ] && tools/test-services.sh stop "$1"; return 0; }

run_suite() { # build dir, label description, ctest args...
  local dir=$1; shift
  services_up "$dir" || return 1
  (cd "$dir" && ctest --output-on-failure -j "$JOBS" --timeout 600 "$@")
  local rc=$?
  services_down "$dir"
  return $rc
}

# Line tables only (-g1): a failure's backtrace and the sanitizer's reports keep their files and lines,
# and the compiler spends about a fifth less time than on full debug information.
echo "== build" >&2
build build all -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" || exit 1
phase build
echo "== tests" >&2
run_suite build || status=1
phase tests

echo "== sanitizer build" >&2
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Only the test binaries and the module their tests load: the program and the tools run only in the
# first phase.
build build-asan zr_test_binaries -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DZR_SANITIZE=ON || exit 1
phase "sanitizer build"
# The databases, data roots and schema extracts the first phase's tests built and kept: the sanitizer
# tree's tests look them up under the same keys (made of the builder's and the schema's texts only), and
# building them again costs minutes of the engine's tools. The kept files are never written again, so links do.
seed_cache() { # from, to
  local entry
  mkdir -p "$2"
  for entry in "$1"/root-* "$1"/[0-9]*-* "$1"/schema-*; do
    case "$entry" in *.lock) continue ;; esac
    [ -e "$entry" ] || continue
    [ -e "$2/$(basename "$entry")" ] && continue
    cp -al "$entry" "$2/" 2>/dev/null || cp -a "$entry" "$2/"
  done
}
seed_cache build/test-db-cache build-asan/test-db-cache
echo "== sanitizer tests" >&2
run_suite build-asan -LE 'e2e|bench' || status=1
phase "sanitizer tests"

echo "== ten slowest tests" >&2
slowest build build-asan >&2

# No test writes into the checkout: its state afterwards is the state it had before (on a clean
# checkout, an empty `git status`).
checkout_after=$(git status --porcelain 2>/dev/null)
if [ "$checkout_after" != "$checkout_before" ]; then
  echo "== the tests changed the checkout:" >&2
  diff <(echo "$checkout_before") <(echo "$checkout_after") >&2
  status=1
fi

[ $status -eq 0 ] && echo "ALL TESTS PASSED" >&2 || echo "TESTS FAILED" >&2
exit $status
