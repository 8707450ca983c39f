#!/usr/bin/env bash
# Times testing one ZIP of mixed files (text, program binaries, incompressible data; the same
# tree bench/extract_zip.sh extracts) made by Info-ZIP zip: orvix-cli t against 7zz t and
# unzip -tq, one run each, and prints each wall time with its fraction of 7zz's (below 1:
# faster than 7zz). The goal is orvix-cli at most 0.5 of 7zz t's time.
#   bench/test_zip.sh [BUILD_DIR] [SIZE_MB]   (defaults: build, 300)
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
cat "$work/big.zip" > /dev/null  # in the page cache for every tool alike

# Prints "seconds peak_kib status" of one run.
measure() {
  local status=0
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null 2>&1 || status=$?
  echo "$(cat "$work/time" | tail -1) $status"
}

declare -A secs mem rc
run() {
  local name=$1
  shift
  command -v "$1" > /dev/null || { echo "test $name missing"; return; }
  read -r secs[$name] mem[$name] rc[$name] < <(measure "$@")
}
run orvix-cli "$cli" t "$work/big.zip"
run 7zz 7zz t -bd "$work/big.zip"
run unzip unzip -tq "$work/big.zip"

base=${secs[7zz]:-0}
for name in orvix-cli 7zz unzip; do
  [ -n "${secs[$name]:-}" ] || continue
  ratio=$(awk -v a="${secs[$name]}" -v b="$base" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  echo "test $name ${secs[$name]}s peak=$(( ${mem[$name]} / 1024 ))MiB exit=${rc[$name]} of-7zz=${ratio}"
done
