#!/usr/bin/env bash
# Renders every shared song for 120 s to WAV with vantoris-tool, xmp and openmpt123 and prints the
# user CPU time of each (best of three runs), with our time as a fraction of each peer's (below 1:
# we are faster).
#   bench/music_vs_peers.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tool="$PWD/$build/vantoris-tool"
songs=../shared/modules/songs
[ -x "$tool" ] || { echo "bench: $tool is not built" >&2; exit 1; }
[ -d "$songs" ] || { echo "bench: $songs is absent" >&2; exit 1; }
for peer in xmp openmpt123 /usr/bin/time; do
  command -v "$peer" >/dev/null || { echo "bench: $peer is not installed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$songs"/*.xm "$work"/

# User CPU seconds of one command (GNU time), the best of three runs to keep noise out.
user_seconds() {
  local best=""
  for _ in 1 2 3; do
    /usr/bin/time -f "%U" -o "$work/time" "$@" >/dev/null 2>&1
    best=$(awk -v a="$best" -v b="$(tail -n 1 "$work/time")" 'BEGIN{print (a == "" || b < a) ? b : a}')
  done
  echo "$best"
}

printf "%-28s %10s %10s %10s %9s %9s\n" "song (120 s)" "vantoris" "xmp" "openmpt" "vs xmp" "vs mpt"
total_ours=0; total_xmp=0; total_mpt=0
for module in "$work"/*.xm; do
  name=$(basename "$module")
  ours=$(user_seconds "$tool" wav "$module" --seconds 120 --out "$work/ours.wav")
  xmp_time=$(user_seconds xmp -q -d wav -o "$work/xmp.wav" -i linear -l -t 120 -f 44100 "$module")
  mpt=$(user_seconds openmpt123 --quiet --render --force --samplerate 44100 --no-float --filter 2 --end-time 120 --repeat -1 "$module")
  printf "%-28s %9ss %9ss %9ss %9s %9s\n" "$name" "$ours" "$xmp_time" "$mpt" \
    "$(awk -v a="$ours" -v b="$xmp_time" 'BEGIN{printf "%.2f", a / b}')" \
    "$(awk -v a="$ours" -v b="$mpt" 'BEGIN{printf "%.2f", a / b}')"
  total_ours=$(awk -v a="$total_ours" -v b="$ours" 'BEGIN{print a + b}')
  total_xmp=$(awk -v a="$total_xmp" -v b="$xmp_time" 'BEGIN{print a + b}')
  total_mpt=$(awk -v a="$total_mpt" -v b="$mpt" 'BEGIN{print a + b}')
done
printf "%-28s %9ss %9ss %9ss %9s %9s\n" "all songs" "$total_ours" "$total_xmp" "$total_mpt" \
  "$(awk -v a="$total_ours" -v b="$total_xmp" 'BEGIN{printf "%.2f", a / b}')" \
  "$(awk -v a="$total_ours" -v b="$total_mpt" 'BEGIN{printf "%.2f", a / b}')"
