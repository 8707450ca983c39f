#!/bin/sh
# Times the main window filling its list from a 100,000-entry ZIP against the console listing
# of the same file. Usage: bench/window_open.sh [BUILD_DIR] (default: build). Needs zip and
# xvfb-run; the window runs on the offscreen platform, so no display is needed.
set -eu
build=${1:-build}
orvix=$build/app/windows/orvix
cli=$build/cli/orvix-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 100,000 small files in 100 folders, stored as one archive.
mkdir -p "$work/src"
( cd "$work/src"
  i=0
  while [ $i -lt 100 ]; do mkdir -p "d$i"; i=$((i + 1)); done
  seq 0 99999 | awk '{ printf "d%d/file%06d.txt\n", $1 % 100, $1 }' | xargs touch
  find . -type f | zip -q -0 ../big.zip -@ )
archive=$work/big.zip
export ORVIX_REGISTRY_DIR=$work/registry QT_QPA_PLATFORM=offscreen

# Best of three runs each, so that a busy moment of the machine does not decide the figure.
cli_ms=
window_ms=
for _ in 1 2 3; do
  start=$(date +%s%N)
  "$cli" l --porcelain "$archive" > /dev/null
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ -z "$cli_ms" ] || [ "$ms" -lt "$cli_ms" ]; then cli_ms=$ms; fi
  line=$(ORVIX_BENCHMARK_OPEN=1 "$orvix" "$archive" 2>/dev/null | grep '^orvix open:')
  ms=$(echo "$line" | sed 's/^orvix open: \([0-9]*\) ms.*/\1/')
  if [ -z "$window_ms" ] || [ "$ms" -lt "$window_ms" ]; then window_ms=$ms; window=$line; fi
done

echo "orvix-cli l --porcelain: $cli_ms ms"
echo "$window"
echo "ratio window/cli: $(awk -v w="$window_ms" -v c="$cli_ms" 'BEGIN { printf "%.2f", (c > 0 ? w / c : 0) }')"
