#!/usr/bin/env bash
# Times extracting one LHA archive of mixed files (text, program binaries, incompressible data)
# made by jlha (-lh5- by default): orvix-cli x against lhasa's `lha x` and bsdtar -xf, each into
# a fresh folder. Prints wall time, peak memory (from /usr/bin/time) and each time as a fraction
# of lhasa's (below 1: faster than lhasa).
#   bench/extract_lha.sh [BUILD_DIR] [SIZE_MB] [METHOD]   (defaults: build, 100, 5)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
size_mb=${2:-100}
method=${3:-5}
cli="$build/cli/orvix-cli"
[ -x "$cli" ] || { echo "build orvix-cli first ($cli not found)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed for peak memory" >&2; exit 2; }
command -v jlha > /dev/null || { echo "jlha makes the archive; it is not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree"
python3 bench/make_mixed_tree.py "$work/tree" "$size_mb"
(cd "$work/tree" && jlha "a2o${method}q" "$work/big.lzh" -- * > /dev/null 2>&1)
echo "archive: -lh${method}-, $(( $(stat -c %s "$work/big.lzh") >> 20 )) MiB"

# Prints "seconds peak_kib" of one run into a fresh folder.
measure() {
  local out="$work/out"
  rm -rf "$out"
  mkdir -p "$out"
  sync
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null 2>&1 || true
  tail -n 1 "$work/time"
}

declare -A secs mem
run() {
  local name=$1
  shift
  command -v "$1" > /dev/null || { echo "extract $name missing"; return; }
  read -r secs[$name] mem[$name] < <(measure "$@")
}
run orvix-cli "$cli" x --overwrite "$work/big.lzh" -d "$work/out"
# lhasa extracts into the working folder.
run lhasa sh -c "cd '$work/out' && exec lhasa xq '$work/big.lzh'"
run bsdtar bsdtar -xf "$work/big.lzh" -C "$work/out"

base=${secs[lhasa]:-0}
for name in orvix-cli lhasa bsdtar; do
  [ -n "${secs[$name]:-}" ] || continue
  ratio=$(awk -v a="${secs[$name]}" -v b="$base" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  echo "extract $name ${secs[$name]}s peak=$(( ${mem[$name]} / 1024 ))MiB of-lhasa=${ratio}"
done
