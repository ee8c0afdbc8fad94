#!/bin/bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLAMO_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"
exec build/bin/Orlamo.exe
