#!/bin/bash
# The floor of bench_cash_merge: the received set's cash journal lines written by isql-fb as INSERT
# statements, and a second isql-fb run inserting them into a copy of the receiving set's database in
# one transaction. Only that second run is timed.
#   bench/cash_merge_floor.sh <receiving rarev.uvu> <received rarev.uvu> [work folder] [cash account code]
# Same engine root as the bench (FIREBIRD, FIREBIRD_LOCK), credentials in ISC_USER/ISC_PASSWORD. The
# lines are numbered after the copy's own (REC, SWKREC and SWKNO shifted by its highest entry number).
# Prints "floor: <seconds> s, cpu <seconds> s (<n> lines)".
set -euo pipefail
target=${1:?receiving data-set database}
received=${2:?received data-set database}
w=${3:-$(mktemp -d)}
cash=${4:-1111}
mkdir -p "$w"
: "${ISC_USER:=CORVEL}" "${ISC_PASSWORD:=tamrox}"
export ISC_USER ISC_PASSWORD
isql() { /usr/bin/isql-fb -q -b -ch SJIS_0208 "$@"; }

copy="$w/floor.uvu"
cp "$target" "$copy"

# One value of an INSERT per column: quoted text (the engine converts it back), NULL as NULL.
columns=$(printf "SET HEADING OFF;\nSELECT TRIM(RDB\$FIELD_NAME) FROM RDB\$RELATION_FIELDS WHERE RDB\$RELATION_NAME='SIWAKE' ORDER BY RDB\$FIELD_POSITION;\n" |
          isql "$received" | awk 'NF { print $1 }')
shift_by=$(printf "SET HEADING OFF;\nSELECT COALESCE(MAX(SWKREC), 0) FROM SIWAKE;\n" | isql "$copy" | awk 'NF { print $1 }')
names="" values=""
for c in $columns; do
  case $c in
    REC) v="CAST(REC + 2 * $shift_by AS VARCHAR(20))" ;;
    SWKREC | SWKNO) v="CAST($c + $shift_by AS VARCHAR(20))" ;;
    *) v="'''' || REPLACE(CAST($c AS VARCHAR(200)), '''', '''''') || ''''" ;;
  esac
  names="$names${names:+,}$c"
  values="$values${values:+ || ',' || }COALESCE($v, 'NULL')"
done
{
  echo "SET HEADING OFF;"
  echo "SELECT CAST('INSERT INTO SIWAKE ($names) VALUES (' || $values || ');' AS VARCHAR(8000)) FROM SIWAKE"
  echo "WHERE (DELFLG IN (0,1)) AND (KCODE='$cash' OR R_KCODE='$cash') ORDER BY REC;"
} >"$w/select.sql"
# isql pads every row to the column's width; the blanks are not part of the statements.
{
  isql -i "$w/select.sql" "$received" | sed -e 's/ *$//' -e '/^$/d'
  echo "COMMIT;"
} >"$w/inserts.sql"
lines=$(grep -c '^INSERT INTO SIWAKE' "$w/inserts.sql")

# Wall time and the CPU time of the run (the embedded engine works inside isql-fb).
TIMEFORMAT='%R %U %S'
{ time isql -i "$w/inserts.sql" "$copy" 2>"$w/isql.err"; } 2>"$w/time.txt" || { cat "$w/isql.err" >&2; exit 1; }
read -r wall user sys <"$w/time.txt"
awk -v w="$wall" -v u="$user" -v s="$sys" -v n="$lines" \
  'BEGIN { printf "floor: %.3f s, cpu %.3f s (%d lines)\n", w, u + s, n }'
