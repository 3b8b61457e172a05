#!/usr/bin/env bash
# The live preview's reload time, from the moment a file is saved to the moment the new version is
# on screen: for edits of the show's own production source (a comment, a timeline entry's colour,
# which rebuild the timeline alone; a texture page's colour ramp, which paints that page alone; the
# same in the page a deformer reads, and an object's size in a scene, which rebuild everything),
# and for edits of its score (a music change recomposes the module, rebuilds its clock, recompiles
# the production against it, and plays the new song from the same clock). Each file is saved a few times with a one-line
# change; for the saves (sorted) the script prints the preview's own figure (first file event to the
# swapped frame, from --status) and the time the script saw from its write to that status line.
#   bench/preview_reload.sh [BUILD_DIR] [SAVES]   (default build, 5; needs an X display or xvfb-run)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${PREVIEW_BENCH_IN_XVFB:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "bench: no DISPLAY and no xvfb-run" >&2; exit 1; }
  PREVIEW_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
build=${1:-build}
saves=${2:-5}
tool="$PWD/$build/vantoris-tool"
[ -x "$tool" ] || { echo "bench: $tool is not built" >&2; exit 1; }
work=$(mktemp -d)
preview_pid=
cleanup() {
  [ -n "$preview_pid" ] && kill "$preview_pid" 2>/dev/null || true
  exec 3>&- 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp src/data/show.yaml src/data/music.score "$work"/
mkfifo "$work/keys"
# From the climax on: a music change plays the new song again from its start up to the clock, so a
# late place is the dearer case.
"$tool" preview "$work/show.yaml" --score "$work/music.score" --at 8:0 --status --keys <"$work/keys" >"$work/status" 2>"$work/errors" &
preview_pid=$!
exec 3>"$work/keys"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Waits for status line number $1 to start with $2; prints it. Lines of places ("at ...", as when
# the show ends and starts over) and of the window are not counted.
wait_line() {
  local deadline=$(( $(now_ms) + 20000 ))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    local line
    line=$(grep -v -e '^at ' -e '^window ' "$work/status" | sed -n "${1}p")
    if [ -n "$line" ]; then
      case "$line" in "$2"*) echo "$line"; return 0 ;; esac
      echo "bench: expected '$2', the preview said '$line'" >&2; cat "$work/errors" >&2; exit 1
    fi
    sleep 0.005
  done
  echo "bench: no '$2' from the preview" >&2; cat "$work/errors" >&2; exit 1
}
# Started once the window's line is there.
deadline=$(( $(now_ms) + 20000 ))
until grep -q '^window ' "$work/status" 2>/dev/null; do
  [ "$(now_ms)" -lt "$deadline" ] || { echo "bench: the preview did not start" >&2; cat "$work/errors" >&2; exit 1; }
  sleep 0.01
done
lines=0
number=0
measure() {
  local file=$1 what=$2 own=() seen=()
  for i in $(seq 1 "$saves"); do
    sleep 1.5  # the song plays on between saves
    number=$((number + 1))
    local start
    start=$(now_ms)
    if [ -z "${4:-}" ]; then
      printf '%s bench save %d\n' "$3" "$number" >>"$work/$file"
    elif [ $((i % 2)) = 1 ]; then
      FROM=$3 TO=$4 perl -0pi -e 's/\Q$ENV{FROM}\E/$ENV{TO}/' "$work/$file"
    else
      FROM=$4 TO=$3 perl -0pi -e 's/\Q$ENV{FROM}\E/$ENV{TO}/' "$work/$file"
    fi
    lines=$((lines + 1))
    local line
    line=$(wait_line "$lines" "reloaded $number in ")
    seen+=($(( $(now_ms) - start )))
    own+=("$(echo "$line" | sed 's/.* in \([0-9]*\) ms.*/\1/')")
  done
  local sorted_own sorted_seen
  sorted_own=$(printf '%s\n' "${own[@]}" | sort -n | tr '\n' ' ')
  sorted_seen=$(printf '%s\n' "${seen[@]}" | sort -n | tr '\n' ' ')
  printf '%-28s save to on screen (preview): %s ms   (seen by the writer): %s ms\n' "$what" "$sorted_own" "$sorted_seen"
}
measure show.yaml "production source comment" "#"
measure show.yaml "timeline colour edit" "color: [0.3, 0.3, 0.35]" "color: [0.3, 0.3, 0.4]"
measure show.yaml "texture page edit" "to: [214, 226, 242]" "to: [214, 226, 240]"
measure show.yaml "deformer's page edit" "to: [150, 215, 255]" "to: [150, 215, 250]"
measure show.yaml "scene object edit" "position: [2.6, 0, 0], scale: 0.45" "position: [2.6, 0, 0], scale: 0.5"
measure music.score "music score edit" ";"
echo escape >&3
wait "$preview_pid" || true
preview_pid=
