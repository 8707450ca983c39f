#!/usr/bin/env bash
# Times making a ZIP of the same few-hundred-MB tree (headers, documentation, shared
# libraries: text, already-compressed and binary data) with orvix-cli a --level normal,
# zip -r -q -6, 7z a -tzip -mx=5 and bsdtar --format zip, one run each, and prints each tool's
# wall time and archive size with its ratio to zip's (time ratio below 1: faster than zip).
# Then the same for one large file (the tree as one TAR, about 200 MB), which orvix-cli deflates
# in pieces on every core.
#   bench/zip_write.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli="$(pwd)/$build/cli/orvix-cli"
[ -x "$cli" ] || { echo "build orvix-cli first ($cli not found)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree"
cp -r /usr/include "$work/tree/include"
cp -r /usr/share/doc "$work/tree/doc" 2>/dev/null || true
mkdir -p "$work/tree/lib"
# Shared libraries up to about 120 MB.
total=0
for f in /usr/lib/x86_64-linux-gnu/*.so.*; do
  [ -f "$f" ] && [ ! -L "$f" ] || continue
  size=$(stat -c %s "$f")
  [ $((total + size)) -lt 125000000 ] || continue
  cp "$f" "$work/tree/lib/"
  total=$((total + size))
done
echo "tree: $(du -sb "$work/tree" | cut -f1) bytes, $(find "$work/tree" -type f | wc -l) files"
sync

run() {  # name, archive, command...
  local name=$1 out=$2
  shift 2
  rm -f "$out"
  local start end
  start=$(date +%s%N)
  (cd "${run_dir:-$work/tree}" && "$@" > /dev/null 2>&1)
  end=$(date +%s%N)
  echo "$name $(( (end - start) / 1000000 )) $(stat -c %s "$out")"
}

report() {  # results: zip-6's line is the reference
  local zip_ms zip_size
  zip_ms=$(echo "$1" | awk '$1 ~ /^zip-6/ {print $2}')
  zip_size=$(echo "$1" | awk '$1 ~ /^zip-6/ {print $3}')
  echo "$1" | while read -r name ms size; do
    awk -v n="$name" -v ms="$ms" -v size="$size" -v zms="$zip_ms" -v zsize="$zip_size" \
      'BEGIN { printf "%-14s %8d ms  %12d bytes  time/zip=%.2f  size/zip=%.4f\n", n, ms, size, ms / zms, size / zsize }'
  done
}

results=$(
  run zip-6 "$work/z.zip" zip -r -q -6 "$work/z.zip" .
  run orvix-normal "$work/o.zip" "$cli" a "$work/o.zip" . --level normal
  command -v 7z > /dev/null && run 7z-mx5 "$work/s.zip" 7z a -tzip -mx=5 "$work/s.zip" .
  command -v bsdtar > /dev/null && run bsdtar "$work/b.zip" bsdtar --format zip -cf "$work/b.zip" .
)
report "$results"

mkdir -p "$work/single"
tar -cf - -C "$work/tree" . | head -c 200000000 > "$work/single/big.tar" || true
echo "single file: $(stat -c %s "$work/single/big.tar") bytes"
run_dir="$work/single"
single=$(
  run zip-6-single "$work/z1.zip" zip -q -6 "$work/z1.zip" big.tar
  run orvix-single "$work/o1.zip" "$cli" a "$work/o1.zip" big.tar --level normal
)
report "$single"
