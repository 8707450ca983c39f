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
. bench/peer_timing.sh

(cd "$work/tree" && tar -czf "$work/big.tar.gz" .)
echo "archive: $(( $(stat -c %s "$work/big.tar.gz") >> 20 )) MiB"

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
run orvix-cli "$cli" x --overwrite "$work/big.tar.gz" -d "$work/out"
diff -rq "$work/tree" "$work/out" > /dev/null && echo "orvix-cli output: same as the tree" ||
  echo "orvix-cli output: DIFFERS from the tree"
run tar tar -xzf "$work/big.tar.gz" -C "$work/out"
run bsdtar bsdtar -xf "$work/big.tar.gz" -C "$work/out"
run cp cp -a "$work/tree/." "$work/out/"
report extract tar orvix-cli tar bsdtar cp
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
