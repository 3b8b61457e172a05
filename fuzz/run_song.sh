#!/usr/bin/env bash
# Builds the XM fuzz target with ASan + UBSan and runs it, seeded with the shared test modules and
# with small modules in every layout the loader knows (fuzz/song_seeds.py), whole and cut short.
#   fuzz/run_song.sh [SECONDS]   (default 600)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
if [ ! -f build-fuzz/build.ninja ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORIS_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVANTORIS_SANITIZE=address,undefined \
    -DVANTORIS_BUILD_TESTS=OFF -DVANTORIS_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build-fuzz --target fuzz_song -j "${JOBS:-4}"
corpus=build-fuzz/corpus-song
mkdir -p "$corpus"
seeds=(build-fuzz/seeds-song)
python3 fuzz/song_seeds.py build-fuzz/seeds-song
[ -d ../shared/modules ] && seeds+=(../shared/modules/songs ../shared/modules/behaviour ../shared/modules/broken)
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
exec build-fuzz/fuzz/fuzz_song "$corpus" "${seeds[@]}" -max_total_time="$seconds" -max_len=262144 \
  -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 -artifact_prefix=build-fuzz/
