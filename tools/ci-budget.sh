#!/usr/bin/env bash
# What the test command costs a small CI machine: clones the committed tree afresh, runs .ci/run on two
# cores with a compiler cache of its own, and prints the phase lines, the test counts and the load.
#
#   tools/ci-budget.sh [--warm] [--cores LIST] [--dir DIR] [--keep] [REV]
#
#   --warm         keep the cache the last run in DIR left (without it the cache starts empty)
#   --cores LIST   the CPUs it may use, as taskset takes them (default 0,1)
#   --dir DIR      work folder: the cache, the clones and the logs (default /tmp/zarumi-ci-budget)
#   --keep         keep the clone and its build folders afterwards (they are removed otherwise)
#   REV            what to clone (default HEAD; uncommitted changes are never measured)
#
# Each run clones into a new folder, so a warm run sees what a fresh CI clone gets from the cache. The
# test services pick free ports, so a run beside other builds and tests disturbs none of them; it is
# only slower. Exits with the status of .ci/run.
set -uo pipefail

warm=0 cores=0,1 dir=/tmp/zarumi-ci-budget keep=0 rev=HEAD
while [ $# -gt 0 ]; do
  case "$1" in
    --warm) warm=1 ;;
    --cores) cores=$2; shift ;;
    --dir) dir=$2; shift ;;
    --keep) keep=1 ;;
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "ci-budget: unknown option $1" >&2; exit 2 ;;
    *) rev=$1 ;;
  esac
  shift
done

src=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$src" rev-parse --verify "$rev^{commit}") || exit 2
mkdir -p "$dir" || exit 2
dir=$(cd "$dir" && pwd)
stamp=$(date -u +%Y%m%d-%H%M%S)
clone=$dir/clone-$stamp
log=$dir/run-$stamp.log

export CCACHE_DIR=$dir/ccache
if [ $warm -eq 0 ]; then
  rm -rf "$CCACHE_DIR"
elif [ ! -d "$CCACHE_DIR" ]; then
  echo "ci-budget: no cache in $dir yet; run once without --warm first" >&2
  exit 2
fi
mkdir -p "$CCACHE_DIR"
ccache -z >/dev/null
# The slow suites' knobs for long hunts (ZR_KILL_RUNS and the like) stay at their defaults: this
# measures the command as CI runs it.
for v in $(compgen -e | grep -E '^ZR_[A-Z0-9_]*_RUNS$'); do unset "$v"; done

# Stopped half-way, the run leaves no services running and (without --keep) no clone behind.
cleanup() {
  local b
  for b in build build-asan; do
    [ -d "$clone/$b" ] && "$clone/tools/test-services.sh" stop "$clone/$b" >/dev/null 2>&1
  done
  [ $keep -eq 1 ] || rm -rf "$clone"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
git clone -q --no-checkout "$src" "$clone" && git -C "$clone" checkout -q "$commit" || exit 2

mode=cold; [ $warm -eq 1 ] && mode=warm
header="ci-budget: $(git -C "$clone" log -1 --format='%h %s') | cores $cores | $mode cache"
echo "$header" | tee "$log" >&2
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
start=$SECONDS
taskset -c "$cores" "$clone/.ci/run" >>"$log" 2>&1
rc=$?
total=$((SECONDS - start))
load_end=$(cut -d' ' -f1-3 /proc/loadavg)
# The CPU the run's processes used (the test server's own, a daemon, not included): on a virtual machine
# whose speed varies from day to day, this is what compares two trees, the minutes what the budget asks.
# (`times` in this shell itself: in a pipe or a substitution it would count a subshell's children.)
times >"$log.times"
cpu=$(tail -1 "$log.times" | awk '{ for (i = 1; i <= 2; i++) { split($i, t, /[ms]/); s += t[1] * 60 + t[2] } printf "%d", s }')
rm -f "$log.times"

{
  echo "$header"
  grep -E '^== phase ' "$log"
  echo "== total: $total s ($((total / 60)) min $((total % 60)) s), exit status $rc"
  echo "== CPU of the run's processes: $cpu s (user and system)"
  grep -E 'tests passed, [0-9]+ tests failed out of' "$log" | sed 's/^/== ctest: /'
  echo "== load average at start: $load_start, at end: $load_end ($(nproc --all) cores in the machine)"
  ccache -s | grep -E '^ *(Hits|Misses|Uncacheable)' | sed 's/^ */== ccache: /'
  echo "== log: $log"
} | tee -a "$log"

exit $rc
