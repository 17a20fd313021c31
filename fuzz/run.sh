#!/usr/bin/env bash
# Builds the picture decoder's fuzz target (clang, libFuzzer, ASan and UBSan; the decoder alone)
# and runs it for a bounded time from a seed corpus made here: fuzz/run.sh [SECONDS] (60).
# Inputs that fail are kept in build/fuzz/crashes/; the corpus grows in build/fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/fuzz
if [ ! -f "$build/build.ninja" ]; then
    cmake -S fuzz -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
fi
cmake --build "$build" -j "${JOBS:-2}"
mkdir -p "$build/corpus" "$build/crashes"
"$build/make_picture_seeds" "$build/corpus"
# A picture within the budget takes 64 MiB of pixels and a progressive JPEG's coefficients up
# to 96 MiB: no single allocation may pass 128 MiB.
"$build/picture_decode_fuzzer" "$build/corpus" fuzz/regressions -dict=fuzz/picture.dict \
    -max_total_time="$seconds" -max_len=16384 -timeout=20 -malloc_limit_mb=128 \
    -rss_limit_mb=2048 -artifact_prefix="$build/crashes/" -print_final_stats=1
