#!/bin/bash
# Installs what is missing, builds, and runs the whole test suite as built for use, a short run of each fuzzer
# (tools/fuzz.sh), and the whole suite again under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh test
jobs=$(nproc)
# A lock folder of the run's own for the embedded database engine, so no other program of this user that
# holds the engine's locks can hold up the tests.
export FIREBIRD_LOCK="$(mktemp -d /tmp/orlamo-test-lock.XXXXXX)"
source tools/configure.sh
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600)

# Each fuzzer for a short while, from its seed corpus: no crash, no read past the end, no broken invariant.
bash tools/fuzz.sh "${ORLAMO_FUZZ_SECONDS:-20}"

# Last, the suite under the sanitizers: its summary closes the output.
export ASAN_OPTIONS="detect_leaks=1:suppressions=$PWD/tools/asan.supp:print_suppressions=0"
# The leak check does not take thread-local storage as roots (use_tls=0): its scan of the blocks of modules loaded
# at run time met a bogus range (seen as "DTLS 12 at 0x1014-0x800002116") and its tracer crashed with signal 11 at
# the exit of many a window test on a loaded machine. Fewer roots can only report more: what libraries keep in
# thread-local storage alone is listed in tools/lsan.supp.
export LSAN_OPTIONS="use_tls=0:suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$PWD/tools/ubsan.supp"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORLAMO_SANITIZE=ON "${launcher[@]}" >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ctest --output-on-failure -j "$jobs" --timeout 900)
