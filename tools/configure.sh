#!/bin/bash
# Configures the one build folder that tools/run.sh and tools/test.sh share (Release, warnings as errors, the
# compiler cache when there is one), so running one after the other rebuilds nothing. Sourced by both.
launcher=()
if command -v ccache >/dev/null; then
    # Paths are taken relative to this folder, so a clone elsewhere hits the cache too.
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORLAMO_WERROR=ON "${launcher[@]}" >/dev/null
