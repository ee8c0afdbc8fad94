#!/bin/bash
# Builds the benchmarks and runs each once: the in-memory engine benchmarks (Google Benchmark tables) and the
# whole-process comparison of orlamo-cli with sed and perl (its ratios close the table). Not part of the tests;
# run it on a quiet machine. Extra arguments go to cli_compare_bench (e.g. --runs 11). newsroom_bench makes its large
# store once (a few minutes) and keeps it in build-bench/newsroom-stores/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh test
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLAMO_GUI=ON -DORLAMO_TESTS=OFF \
      -DORLAMO_BENCH=ON >/dev/null
benches=$(cd bench && ls *_bench.cpp | sed 's/\.cpp$//')
cmake --build build-bench -j "$(nproc)" --target $benches
echo "load: $(uptime)"
for b in $benches; do
    echo
    echo "=== $b"
    if [ "$b" = cli_compare_bench ]; then
        build-bench/bin/$b "$@"
    else
        build-bench/bin/$b
    fi
done
