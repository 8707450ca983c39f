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
command -v jlha > /dev/null || { echo "jlha makes the archive; it is not installed" >&2; exit 2; }
. bench/peer_timing.sh

(cd "$work/tree" && jlha "a2o${method}q" "$work/big.lzh" -- * > /dev/null 2>&1)
echo "archive: -lh${method}-, $(( $(stat -c %s "$work/big.lzh") >> 20 )) MiB"

run orvix-cli "$cli" x --overwrite "$work/big.lzh" -d "$work/out"
# lhasa extracts into the working folder.
run lhasa sh -c "cd '$work/out' && exec lhasa xq '$work/big.lzh'"
run bsdtar bsdtar -xf "$work/big.lzh" -C "$work/out"
report extract lhasa orvix-cli lhasa bsdtar
