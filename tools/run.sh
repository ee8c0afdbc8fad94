#!/bin/bash
# Installs what is missing, builds, starts the bundled demo service on loopback and the program against it.
# The first start asks for the account: the demo service knows login tv1234 with password tvdemo.
#
# usage: tools/run.sh            one desk, its store beside the program (build/bin)
#        tools/run.sh --server   a newsroom to try by hand: a private database server on loopback (kept in
#                                build/newsroom-server) and two desks (build/desks/1 and 2) sharing one store on it
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
case "$mode" in '' | --server) ;; *) echo "usage: $0 [--server]" >&2; exit 2 ;; esac
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Orlamo is a window program and needs a display, but neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
    echo "Run this in a desktop session (or over ssh -X); orlamo-cli works without one." >&2
    exit 1
fi
bash tools/deps.sh "$([ "$mode" = --server ] && echo server || echo run)"
source tools/configure.sh
cmake --build build -j "$(nproc)" --target Orlamo.exe orlamo-service orlamo-cli

bin=build/bin
log=$(mktemp)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; wait 2>/dev/null || true; rm -f "$log"' EXIT
"$bin/orlamo-service" --port 0 >"$log" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do
    grep -q '^port: ' "$log" && break
    sleep 0.1
done
port=$(sed -n 's/^port: //p' "$log")
[ -n "$port" ] || { echo "the demo service did not start" >&2; exit 1; }
hosts=$(printf 'PrimaryHost=127.0.0.1:%s\nBackupHost=127.0.0.1:%s\n' "$port" "$port")
echo "demo service on 127.0.0.1:$port (account tv1234 / tvdemo)"

if [ "$mode" != --server ]; then
    # The installation's server hosts point at the demo service.
    printf '[General]\n%s\n' "$hosts" >"$bin/Orlamo.ini"
    "$bin/Orlamo.exe"
    exit 0
fi

# A private server: its folder, SYSDBA password (readable by this user only) and store survive between runs.
server=$PWD/build/newsroom-server
mkdir -p "$server"
chmod 700 "$server"
if [ ! -s "$server/password" ]; then
    (umask 077 && head -c 12 /dev/urandom | base64 | tr -d '/+=' >"$server/password")
fi
dbport=$(cat "$server/port" 2>/dev/null || true)
if [ -z "$dbport" ]; then
    dbport=$(( 20000 + RANDOM % 20000 ))
    echo "$dbport" >"$server/port"
fi
bash tools/private_firebird.sh "$server/db" "$dbport" <"$server/password" >"$server/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do
    (exec 3<>"/dev/tcp/127.0.0.1/$dbport") 2>/dev/null && break
    sleep 0.1
done
(exec 3<>"/dev/tcp/127.0.0.1/$dbport") 2>/dev/null || {
    echo "the database server did not start; its log:" >&2
    cat "$server/server.log" >&2
    exit 1
}
mkdir -p "$server/data"
location="127.0.0.1/$dbport:$server/data/ORB.gdb"
echo "database server on 127.0.0.1:$dbport, shared store $location"

# Each desk is a program folder of its own (the program keeps its settings beside itself) naming the one store.
for desk in 1 2; do
    dir=build/desks/$desk
    mkdir -p "$dir"
    cp -f "$bin/Orlamo.exe" "$dir/Orlamo.exe"
    (umask 077 && printf '[General]\n%s\nDatabaseLocation=%s\nDatabaseUser=SYSDBA\nDatabasePassword=%s\n' \
        "$hosts" "$location" "$(cat "$server/password")" >"$dir/Orlamo.ini")
    "$dir/Orlamo.exe" &
    pids+=($!)
done
echo "two desks started; close both windows to end"
wait "${pids[@]:2}" || true
