#!/bin/bash
# Builds the libFuzzer targets (build-fuzz, clang 14) and runs each for a while.
# usage: tools/fuzz.sh [SECONDS] [TARGET...]
#   SECONDS  run time of each target (default 600); tools/test.sh runs them all for ORLAMO_FUZZ_SECONDS (20)
#   TARGET   fuzz/<TARGET>.cpp, with or without "_fuzz"; every fuzz/*_fuzz.cpp when none is named
# Each target reads its seed corpus fuzz/corpus/<target>/ (never written) after its own growing corpus
# build-fuzz/corpus/<target>/. Per target one line: the runs done and whether anything was found; a finding (crash,
# sanitizer report, leak, time-out, out of memory) leaves its input in build-fuzz/artifacts/<target>/ and the tail
# of the log on stderr, and makes the exit status 1 once every target has run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=600
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
    seconds=$1
    shift
fi
if [ $# -gt 0 ]; then
    fuzzers=()
    for t in "$@"; do
        t=${t%.cpp}
        [[ $t == *_fuzz ]] || t=${t}_fuzz
        [ -f "fuzz/$t.cpp" ] || { echo "fuzz.sh: no fuzz/$t.cpp" >&2; exit 2; }
        fuzzers+=("$t")
    done
else
    mapfile -t fuzzers < <(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')
fi

bash tools/deps.sh test
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
      -DCMAKE_CXX_COMPILER=clang++-14 -DORLAMO_FUZZ=ON -DORLAMO_GUI=OFF -DORLAMO_TESTS=OFF "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${fuzzers[@]}"

# Undefined behaviour is a finding too; leaks are, except what third-party libraries keep on purpose.
export ASAN_OPTIONS="detect_leaks=1:suppressions=$PWD/tools/asan.supp:print_suppressions=0"
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tools/ubsan.supp"

# Inputs longer than this are not tried: the pattern, time and abbreviation targets compare with slow references.
max_len() {
    case $1 in
        pattern_fuzz | normalize_fuzz | abbreviation_fuzz) echo 1024 ;;
        *) echo 4096 ;;
    esac
}

found=0
for f in "${fuzzers[@]}"; do
    corpus=build-fuzz/corpus/$f
    artifacts=build-fuzz/artifacts/$f
    log=build-fuzz/$f.log
    mkdir -p "$corpus" "$artifacts"
    seeds=()
    [ -d "fuzz/corpus/$f" ] && seeds=("fuzz/corpus/$f")
    before=$(ls "$artifacts" | wc -l)
    status=0
    build-fuzz/bin/$f -max_total_time="$seconds" -max_len="$(max_len "$f")" -timeout=60 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
    runs=$(grep -o 'Done [0-9]* runs' "$log" | tail -1 || true)
    runs=${runs:-$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | sed 's/.*: /Done /;s/$/ runs/' || true)}
    if [ "$status" -ne 0 ] || [ "$(ls "$artifacts" | wc -l)" -ne "$before" ]; then
        found=1
        echo "fuzz $f: ${runs:-no runs counted}, FOUND something (exit $status), input in $artifacts/, log $log"
        tail -40 "$log" >&2
    else
        echo "fuzz $f: ${runs:-no runs counted} in ${seconds} s, nothing found"
    fi
done
exit "$found"
