#!/bin/bash
# Installs what is missing, builds, starts the bundled demo service on loopback and the program against it.
# The first start asks for the account: the demo service knows login tv1234 with password demo.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Orlamo is a window program and needs a display, but neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
    echo "Run this in a desktop session (or over ssh -X); orlamo-cli works without one." >&2
    exit 1
fi
bash tools/deps.sh run
source tools/configure.sh
cmake --build build -j "$(nproc)" --target Orlamo.exe orlamo-service orlamo-cli

bin=build/bin
log=$(mktemp)
"$bin/orlamo-service" --port 0 >"$log" 2>/dev/null &
service=$!
trap 'kill $service 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 100); do
    grep -q '^port: ' "$log" && break
    sleep 0.1
done
port=$(sed -n 's/^port: //p' "$log")
[ -n "$port" ] || { echo "the demo service did not start" >&2; exit 1; }

# The installation's server hosts point at the demo service.
printf '[General]\nPrimaryHost=127.0.0.1:%s\nBackupHost=127.0.0.1:%s\n' "$port" "$port" >"$bin/Orlamo.ini"
echo "demo service on 127.0.0.1:$port (account tv1234 / tvdemo)"
"$bin/Orlamo.exe"
