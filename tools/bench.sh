#!/bin/bash
# Builds the benchmarks and runs each once: the in-memory engine benchmarks (Google Benchmark tables) and the
# whole-process comparison of orlamo-cli with sed and perl (its ratios close the table). Not part of the tests;
# run it on a quiet machine. Extra arguments go to cli_compare_bench (e.g. --runs 11). newsroom_bench makes its large
# store once (a few minutes) and keeps it in build-bench/newsroom-stores/.
#
#   tools/bench.sh [--only NAME,NAME... | --newsroom] [cli_compare_bench arguments]
# --newsroom stands for the newsroom figures side by side: newsroom_bench, list_window_bench, cli_compare_bench and
# sync_bench.
set -euo pipefail
cd "$(dirname "$0")/.."
only=""
case "${1:-}" in
--only) only=${2//,/ }; shift 2 ;;
--newsroom) only="newsroom_bench list_window_bench cli_compare_bench sync_bench"; shift ;;
esac
bash tools/deps.sh test
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORLAMO_GUI=ON -DORLAMO_TESTS=OFF \
      -DORLAMO_BENCH=ON >/dev/null
benches=${only:-$(cd bench && ls *_bench.cpp | sed 's/\.cpp$//')}
cmake --build build-bench -j "$(nproc)" --target $benches
for b in $benches; do
    echo
    echo "=== $b ($(date -u +%H:%M:%S), load: $(cut -d' ' -f1-3 /proc/loadavg))"
    if [ "$b" = cli_compare_bench ]; then
        build-bench/bin/$b "$@"
    else
        build-bench/bin/$b
    fi
done
echo
echo "=== done ($(date -u +%H:%M:%S), load: $(cut -d' ' -f1-3 /proc/loadavg))"
