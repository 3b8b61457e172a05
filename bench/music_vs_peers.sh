#!/usr/bin/env bash
# Renders every shared song for 600 s (BENCH_SECONDS) to WAV with vantoris-tool, xmp and openmpt123 and prints the
# user CPU time of each (best and worst of five runs), with our best time as a fraction of each
# peer's best (below 1: we are faster).
# Long renders keep the 10 ms resolution of the timer and each program's start-up out of the figures.
#   bench/music_vs_peers.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${BENCH_SECONDS:-600}
case "$build" in /*) tool="$build/vantoris-tool" ;; *) tool="$PWD/$build/vantoris-tool" ;; esac
songs=../shared/modules/songs
[ -x "$tool" ] || { echo "bench: $tool is not built" >&2; exit 1; }
[ -d "$songs" ] || { echo "bench: $songs is absent" >&2; exit 1; }
for peer in xmp openmpt123 /usr/bin/time; do
  command -v "$peer" >/dev/null || { echo "bench: $peer is not installed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$songs"/*.xm "$work"/

# User CPU seconds of one command (GNU time): the best of five runs to keep noise out, and the
# worst, for the run-to-run spread.
runs=5
user_seconds() {
  local best="" worst=""
  for _ in $(seq $runs); do
    /usr/bin/time -f "%U" -o "$work/time" "$@" >/dev/null 2>&1
    local t
    t=$(tail -n 1 "$work/time")
    best=$(awk -v a="$best" -v b="$t" 'BEGIN{print (a == "" || b < a) ? b : a}')
    worst=$(awk -v a="$worst" -v b="$t" 'BEGIN{print (a == "" || b > a) ? b : a}')
  done
  echo "$best $worst"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", (b > 0) ? a / b : 0}'; }
sum() { awk -v a="$1" -v b="$2" 'BEGIN{print a + b}'; }

echo "user CPU seconds, best of $runs runs (worst in brackets); mixer path: $(grep -qw avx2 /proc/cpuinfo && echo AVX2 || echo SSE2)"
printf "%-26s %16s %16s %16s %7s %7s\n" "song ($seconds s)" "vantoris" "xmp" "openmpt" "vs xmp" "vs mpt"
total=(0 0 0 0 0 0)
for module in "$work"/*.xm; do
  name=$(basename "$module")
  read -r ours oursWorst < <(user_seconds "$tool" wav "$module" --seconds "$seconds" --out "$work/ours.wav")
  read -r xmpTime xmpWorst < <(user_seconds xmp -q -d wav -o "$work/xmp.wav" -i linear -l -t "$seconds" -f 44100 "$module")
  read -r mpt mptWorst < <(user_seconds openmpt123 --quiet --render --force --samplerate 44100 --no-float --filter 2 \
    --end-time "$seconds" --repeat -1 "$module")
  printf "%-26s %7ss [%5s] %7ss [%5s] %7ss [%5s] %7s %7s\n" "$name" "$ours" "$oursWorst" "$xmpTime" "$xmpWorst" \
    "$mpt" "$mptWorst" "$(ratio "$ours" "$xmpTime")" "$(ratio "$ours" "$mpt")"
  i=0
  for v in "$ours" "$oursWorst" "$xmpTime" "$xmpWorst" "$mpt" "$mptWorst"; do total[i]=$(sum "${total[i]}" "$v"); i=$((i + 1)); done
done
printf "%-26s %7ss [%5s] %7ss [%5s] %7ss [%5s] %7s %7s\n" "all songs" "${total[0]}" "${total[1]}" "${total[2]}" \
  "${total[3]}" "${total[4]}" "${total[5]}" "$(ratio "${total[0]}" "${total[2]}")" "$(ratio "${total[0]}" "${total[4]}")"
