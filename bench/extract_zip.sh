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
. bench/peer_timing.sh

(cd "$work/tree" && zip -q -r "$work/big.zip" .)
echo "archive: $(( $(stat -c %s "$work/big.zip") >> 20 )) MiB"

run orvix-cli "$cli" x --overwrite "$work/big.zip" -d "$work/out"
run unzip unzip -o -q "$work/big.zip" -d "$work/out"
run 7z 7z x -y -bd -o"$work/out" "$work/big.zip"
run bsdtar bsdtar -xf "$work/big.zip" -C "$work/out"
run cp cp -a "$work/tree/." "$work/out/"
report extract unzip orvix-cli unzip 7z bsdtar cp
