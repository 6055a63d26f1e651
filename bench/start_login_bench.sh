#!/bin/sh
# The program's start as a user meets it, with and without its short cut for the engine's search of the
# Unicode library (src/icu_lookup; ZR_ICU_LOOKUP=0 gives the engine's own search):
#   bench/start_login_bench.sh <build folder> <data root> [rounds]
# The data root as the builder makes it (tools/build_data_root.py --root <data root>). Each round starts
# the build's program stand-alone under the display in DISPLAY (an Xvfb of its own when there is none)
# and takes two times: from the start to the login window on the screen, and from the login's last key
# to the wizard's window on the screen; then the program is ended. The two ways alternate, the order
# swapped every round, after one warm-up round of each; medians and their ratio (without / with) are
# printed with the machine's load. Times are polled through xdotool every 5 ms. A start that ends before
# its window is reported on standard error and taken once more.
set -eu
build=$(cd "$1" && pwd)
base=$(cd "$2" && pwd)
rounds=${3:-7}
work=$(mktemp -d)
xvfb=""
cleanup() {
    [ -n "${program:-}" ] && kill "$program" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
if [ -z "${DISPLAY:-}" ]; then
    display=":$(( $$ % 400 + 500 ))"
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY="$display"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
fi
mkdir -p "$work/run" "$work/docs"
chmod 700 "$work/run"
export QT_QPA_PLATFORM=xcb FIREBIRD="$build/firebird" FIREBIRD_LOCK="$build/firebird/lock"
export ZARUMI_DATA_ROOT="$base" ZARUMI_PROGRAM_DIR="$base/program" ZARUMI_REGISTRY="$base/registry.ini"
export ZARUMI_DOCUMENTS="$work/docs" ZARUMI_TEMP="$work" XDG_RUNTIME_DIR="$work/run"
title="連結納税のザルミ（平成25年度版 以降） from コルベル財務１２（減価償却）"

now() { date +%s%N; }
# Waits for a visible window whose name matches; prints its id. Fails when the program has ended.
wait_window() {
    while :; do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$program" 2>/dev/null || return 1
        sleep 0.005
    done
}

# One start: "<start to login window> <login to wizard window>" in seconds.
one() {
    t0=$(now)
    if [ "$1" = without ]; then
        ZR_ICU_LOOKUP=0 "$build/src/zarumi_rendo" >/dev/null 2>&1 &
    else
        "$build/src/zarumi_rendo" >/dev/null 2>&1 &
    fi
    program=$!
    if ! login=$(wait_window '^ログイン$'); then
        wait "$program" 2>/dev/null && rc=0 || rc=$?
        echo "ended with $rc before its login window" >&2
        return 1
    fi
    t1=$(now)
    xdotool type --window "$login" "10"
    xdotool key --window "$login" Tab
    xdotool type --window "$login" "zarumi"
    xdotool key --window "$login" Return Return
    t2=$(now)
    wait_window "^$title\$" >/dev/null || { echo "ended before its wizard window" >&2; return 1; }
    t3=$(now)
    kill "$program"
    wait "$program" 2>/dev/null || true
    program=""
    echo "$t0 $t1 $t2 $t3" | awk '{ printf "%.3f %.3f\n", ($2 - $1) / 1e9, ($4 - $3) / 1e9 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

load0=$(cut -d' ' -f1-3 /proc/loadavg)
: >"$work/with"
: >"$work/without"
for round in $(seq 0 "$rounds"); do
    if [ $((round % 2)) -eq 0 ]; then order="with without"; else order="without with"; fi
    line="round $round:"
    for way in $order; do
        r=$(one "$way") || r=$(one "$way")   # a start that ended early is taken once more
        line="$line $way $r"
        [ "$round" -gt 0 ] && echo "$r" >>"$work/$way"
    done
    echo "$line$([ "$round" -eq 0 ] && echo '  (warm-up)' || true)"
done
for way in with without; do
    eval "${way}_login=\$(cut -d' ' -f1 \"\$work/\$way\" | median)"
    eval "${way}_wizard=\$(cut -d' ' -f2 \"\$work/\$way\" | median)"
done
echo "load                      $load0 before, $(cut -d' ' -f1-3 /proc/loadavg) after"
echo "medians of $rounds rounds (s)       with    without  without/with"
awk -v a="$with_login" -v b="$without_login" 'BEGIN { printf "start to login window     %7.3f  %7.3f  %.2f\n", a, b, b / a }'
awk -v a="$with_wizard" -v b="$without_wizard" 'BEGIN { printf "login to wizard window    %7.3f  %7.3f  %.2f\n", a, b, b / a }'
