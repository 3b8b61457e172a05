#!/usr/bin/env bash
# Builds one of the production or score fuzz targets with ASan + UBSan and runs it from the
# committed seeds and the show's own sources.
#   fuzz/run_text.sh production|production_source|score_reader [SECONDS]   (default 600)
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?production, production_source or score_reader}
seconds=${2:-600}
if [ ! -f build-fuzz/build.ninja ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORIS_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVANTORIS_SANITIZE=address,undefined \
    -DVANTORIS_BUILD_TESTS=OFF -DVANTORIS_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build-fuzz --target "fuzz_$target" vantoris-bootstrap -j "${JOBS:-4}"
corpus=build-fuzz/corpus-$target
seeds=build-fuzz/seeds-$target
mkdir -p "$corpus" "$seeds"
case $target in
  production) cp fuzz/corpus/production/* "$seeds/"; max_len=4096 ;;
  production_source)
    # Blobs and the sources they dump to, and the show's own source (musical positions included).
    for blob in fuzz/corpus/production/*; do
      cp "$blob" "$seeds/"
      build-fuzz/vantoris-bootstrap dump "$blob" -o "$seeds/$(basename "$blob").yaml" 2>/dev/null || true
    done
    cp src/data/show.yaml "$seeds/"
    max_len=32768 ;;
  score_reader) cp src/data/music.score "$seeds/"; max_len=65536 ;;
  *) echo "fuzz/run_text.sh: unknown target '$target'" >&2; exit 2 ;;
esac
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
exec "build-fuzz/fuzz/fuzz_$target" "$corpus" "$seeds" -max_total_time="$seconds" -max_len="$max_len" \
  -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 -artifact_prefix="build-fuzz/$target-"
