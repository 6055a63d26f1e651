#!/bin/bash
# The floors of bench_dbupdate.
#   bench/dbupdate_floor.sh steps <pristine rarev.uvu> <database the scripts connect to> <scripts> [work]
#     F1: a fresh copy of the pristine database where the scripts connect, then, timed, gbak -b of it
#     and one isql-fb -i per script of the folder (NN.sql, in order), as the update runs them.
#   bench/dbupdate_floor.sh gbak <rarev.uvu> [work]
#     F2: a copy of the database, then, timed, gbak -b of it and gbak -rep of that backup over it.
# Same engine root as the bench (FIREBIRD, FIREBIRD_LOCK), credentials in ISC_USER/ISC_PASSWORD.
# Prints "floor: <seconds> s, cpu <seconds> s (...)".
set -euo pipefail
mode=${1:?steps or gbak}
: "${ISC_USER:=CORVEL}" "${ISC_PASSWORD:=tamrox}"
export ISC_USER ISC_PASSWORD
TIMEFORMAT='%R %U %S'

report() {
  read -r wall user sys <"$w/time.txt"
  awk -v w="$wall" -v u="$user" -v s="$sys" -v what="$1" \
    'BEGIN { printf "floor: %.3f s, cpu %.3f s (%s)\n", w, u + s, what }'
}

case $mode in
steps)
  pristine=${2:?pristine database}
  target=${3:?database the scripts connect to}
  scripts=${4:?folder of the kept scripts}
  w=${5:-$(mktemp -d)}
  mkdir -p "$w"
  cp "$pristine" "$target"
  rm -f "$w/f1.fbk" "$w"/f1-*.log
  run() {
    gbak -b "$target" "$w/f1.fbk"
    local n=0
    for s in "$scripts"/*.sql; do
      n=$((n + 1))
      /usr/bin/isql-fb -i "$s" -e -m -o "$w/f1-$n.log" || true
    done
  }
  { time run; } 2>"$w/time.txt"
  # Some steps also change the database from the program, outside their scripts (a trigger made empty
  # for a later script to fill, for example); without that work a few statements fail here and take
  # less time than they would. Counted, so that the floor says how close it came.
  failing=$(grep -l -e 'Statement failed' "$w"/f1-*.log | wc -l || true)
  report "gbak -b and $(ls "$scripts"/*.sql | wc -l) scripts, $failing with a failed statement"
  cp "$pristine" "$target"
  ;;
gbak)
  db=${2:?database}
  w=${3:-$(mktemp -d)}
  mkdir -p "$w"
  cp "$db" "$w/f2.uvu"
  rm -f "$w/f2.fbk"
  { time { gbak -b "$w/f2.uvu" "$w/f2.fbk" && gbak -rep "$w/f2.fbk" "$w/f2.uvu"; }; } 2>"$w/time.txt"
  report "gbak -b and gbak -rep of $(stat -c %s "$db") bytes"
  rm -f "$w/f2.uvu" "$w/f2.fbk"
  ;;
*)
  echo "unknown mode $mode" >&2
  exit 2
  ;;
esac
