#!/usr/bin/env bash
# Times listing a 100,000-entry ZIP: orvix-cli l --porcelain against unzip -l, 7z l and bsdtar -tf
# on the same file, best of five runs each, and prints the ratio of each peer's time to ours
# (above 1: we are faster).
#   bench/list_100k.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cli="$build/cli/orvix-cli"
[ -x "$cli" ] || { echo "build orvix-cli first ($cli not found)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files"
# 100 folders of 1,000 small files each.
python3 - "$work/files" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(100):
    folder = os.path.join(root, "dir%03d" % d)
    os.mkdir(folder)
    for f in range(1000):
        with open(os.path.join(folder, "file%04d.txt" % f), "w") as out:
            out.write("entry %d/%d\n" % (d, f))
PY
(cd "$work/files" && zip -q -r -D "$work/big.zip" .)
entries=$("$cli" l --porcelain "$work/big.zip" | wc -l)
echo "archive: $(stat -c %s "$work/big.zip") bytes, $entries entries"

best_ms() {
  local best=""
  for _ in 1 2 3 4 5; do
    local start end ms
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

ours=$(best_ms "$cli" l --porcelain "$work/big.zip")
echo "list100k orvix-cli ${ours} ms"
for peer in "unzip -l" "7z l" "bsdtar -tf"; do
  tool=${peer%% *}
  command -v "$tool" > /dev/null || { echo "list100k $tool missing"; continue; }
  t=$(best_ms $peer "$work/big.zip")
  ratio=$(awk -v a="$t" -v b="$ours" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
  echo "list100k $tool ours=${ours}ms peer=${t}ms peer/ours=${ratio}"
done
