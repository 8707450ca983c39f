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
. bench/peer_timing.sh

(cd "$work/tree" && zip -q -r "$work/big.zip" .)
echo "archive: $(( $(stat -c %s "$work/big.zip") >> 20 )) MiB"
cat "$work/big.zip" > /dev/null  # in the page cache for every tool alike

run orvix-cli "$cli" t "$work/big.zip"
run 7zz 7zz t -bd "$work/big.zip"
run unzip unzip -tq "$work/big.zip"
report test 7zz orvix-cli 7zz unzip
