#!/bin/bash
# A lighter floor of the data transfer than the one bench_data_transfer takes (bench/transfer_floor.h):
# the same data set's database backed up, put on the FTP fake, got back and restored with gbak processes
# and curl, with no archive, no cipher and no flushes, timed as a whole.
#   bench/data_transfer_floor.sh <data set folder> <netfakes.env> [work folder]
# Same engine root as the bench (FIREBIRD, FIREBIRD_LOCK), credentials in ISC_USER/ISC_PASSWORD; the FTP
# fake's port from netfakes.env and its test user "floor" (registered here with the fake).
set -euo pipefail
set_dir=${1:?data set folder}
env_file=${2:?netfakes.env of the running fakes}
w=${3:-$(mktemp -d)}
mkdir -p "$w"
port=$(sed -n 's/^ZR_NET_FTP_PORT=//p' "$env_file")
state=$(sed -n 's/^ZR_NET_FTP_STATE=//p' "$env_file")
: "${ISC_USER:=CORVEL}" "${ISC_PASSWORD:=tamrox}"
export ISC_USER ISC_PASSWORD
id=floor
pw=floor-pw
# The test user, written under the state's lock as the tests do.
/usr/bin/python3 - "$state" "$id" "$pw" <<'PY'
import fcntl, json, os, sys
path, user, password = sys.argv[1:4]
with open(path + ".lock", "a") as lock:
    fcntl.flock(lock, fcntl.LOCK_EX)
    with open(path, encoding="utf-8") as f:
        state = json.load(f)
    state.setdefault("users", {})[user] = {"passwords": [password]}
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        json.dump(state, f)
    os.rename(path + ".tmp", path)
PY
gbak=gbak
rm -f "$w/floor.fbk" "$w/back.fbk" "$w/restored.uvu"
start=$(date +%s.%N)
"$gbak" -b -g "$set_dir/rarev.uvu" "$w/floor.fbk"
curl -sS --ftp-pasv -u "$id:$pw" -T "$w/floor.fbk" "ftp://127.0.0.1:$port/03/floor.fbk"
curl -sS --ftp-pasv -u "$id:$pw" -o "$w/back.fbk" "ftp://127.0.0.1:$port/03/floor.fbk"
"$gbak" -rep "$w/back.fbk" "$w/restored.uvu"
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" 'BEGIN { printf "floor: %.3f s\n", e - s }'
