#!/usr/bin/env bash
# What the show binary weighs: the stripped size of vantoris and its size packed with xz -9e (the
# embedded production blob and music module included), the embedded content alone, the sections,
# and the largest symbols (nm --size-sort, from the unstripped binary).
#   bench/show_size.sh [BUILD_DIR] [SYMBOLS]   (defaults: build, 25)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-25}
show="$build/vantoris"
[ -x "$show" ] || { echo "bench: $show is not built" >&2; exit 1; }
for tool in strip xz nm size c++filt; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

strip -o "$work/vantoris" "$show"
packed() { xz -9e -c "$@" | wc -c; }
stripped=$(stat -c %s "$work/vantoris")
printf "%-34s %9d bytes\n" "vantoris, stripped" "$stripped"
printf "%-34s %9d bytes (budget 65536)\n" "vantoris, stripped, xz -9e" "$(packed "$work/vantoris")"
for file in show.bin music.xm; do
  if [ -f "$build/data/$file" ]; then
    printf "%-34s %9d bytes, %d packed alone\n" "embedded $file" "$(stat -c %s "$build/data/$file")" \
      "$(packed "$build/data/$file")"
  fi
done

echo
echo "sections (stripped binary):"
size -A "$work/vantoris" | awk '$2 > 0 && $1 ~ /^\./ {printf "  %-22s %8d\n", $1, $2}' | sort -k2 -n -r

echo
echo "largest symbols:"
nm --size-sort --radix=d -S "$show" | tail -n "$count" | sort -k2 -n -r |
  while read -r _ size _ name; do printf "  %8d  %s\n" "$((10#$size))" "$(c++filt "$name" | cut -c1-110)"; done
