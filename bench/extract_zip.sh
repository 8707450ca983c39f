#!/usr/bin/env bash
# Times extracting one ZIP of mixed files (text, program binaries, incompressible data) made by
# Info-ZIP zip: orvix-cli x against unzip -o -q, 7z x and bsdtar -xf, each into a fresh folder,
# with cp -a of the same tree as the floor. Prints wall time, peak memory (from /usr/bin/time)
# and each time as a fraction of unzip's (below 1: faster than unzip).
#   bench/extract_zip.sh [BUILD_DIR] [SIZE_MB]   (defaults: build, 300)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
size_mb=${2:-300}
cli="$build/cli/orvix-cli"
[ -x "$cli" ] || { echo "build orvix-cli first ($cli not found)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed for peak memory" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree"
python3 bench/make_mixed_tree.py "$work/tree" "$size_mb"
(cd "$work/tree" && zip -q -r "$work/big.zip" .)
echo "archive: $(( $(stat -c %s "$work/big.zip") >> 20 )) MiB"

# Prints "seconds peak_kib" of one run into a fresh folder.
measure() {
  local out="$work/out"
  rm -rf "$out"
  mkdir -p "$out"
  sync
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null 2>&1 || true
  cat "$work/time"
}

declare -A secs mem
run() {
  local name=$1
  shift
  command -v "$1" > /dev/null || { echo "extract $name missing"; return; }
  read -r secs[$name] mem[$name] < <(measure "$@")
}
run orvix-cli "$cli" x --overwrite "$work/big.zip" -d "$work/out"
run unzip unzip -o -q "$work/big.zip" -d "$work/out"
run 7z 7z x -y -bd -o"$work/out" "$work/big.zip"
run bsdtar bsdtar -xf "$work/big.zip" -C "$work/out"
run cp cp -a "$work/tree/." "$work/out/"

base=${secs[unzip]:-0}
for name in orvix-cli unzip 7z bsdtar cp; do
  [ -n "${secs[$name]:-}" ] || continue
  ratio=$(awk -v a="${secs[$name]}" -v b="$base" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  echo "extract $name ${secs[$name]}s peak=$(( ${mem[$name]} / 1024 ))MiB of-unzip=${ratio}"
done
