#!/usr/bin/env bash
# Times extracting one .tar.gz of mixed files (text, program binaries, incompressible data) made
# by GNU tar: orvix-cli x against tar xzf and bsdtar -xf, each into a fresh folder, with cp -a
# of the same tree as the floor. Prints wall time, peak memory (from /usr/bin/time) and each
# time as a fraction of tar xzf's (below 1: faster than tar), the load average before and after, and
# whether our output is the tree.
#   bench/extract_targz.sh [BUILD_DIR] [SIZE_MB]   (defaults: build, 300)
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
(cd "$work/tree" && tar -czf "$work/big.tar.gz" .)
echo "archive: $(( $(stat -c %s "$work/big.tar.gz") >> 20 )) MiB"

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
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
run orvix-cli "$cli" x --overwrite "$work/big.tar.gz" -d "$work/out"
diff -rq "$work/tree" "$work/out" > /dev/null && echo "orvix-cli output: same as the tree" ||
  echo "orvix-cli output: DIFFERS from the tree"
run tar tar -xzf "$work/big.tar.gz" -C "$work/out"
run bsdtar bsdtar -xf "$work/big.tar.gz" -C "$work/out"
run cp cp -a "$work/tree/." "$work/out/"

base=${secs[tar]:-0}
for name in orvix-cli tar bsdtar cp; do
  [ -n "${secs[$name]:-}" ] || continue
  ratio=$(awk -v a="${secs[$name]}" -v b="$base" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  echo "extract $name ${secs[$name]}s peak=$(( ${mem[$name]} / 1024 ))MiB of-tar=${ratio}"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
