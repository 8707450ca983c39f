#!/usr/bin/env bash
# Tests every ZIP of the sample corpus with orvix-cli t and with 7zz t and lists the files whose
# verdicts differ (pass: exit status 0; anything else fails). A line per differing file:
#   <ours> <7zz's> <file>      e.g. "fail pass zip/example.zip"
# followed by each tool's first lines for that file when -v is given.
#   tests/zip_verdicts_vs_7zz.sh [-v] [BUILD_DIR] [CORPUS_DIR]   (defaults: build, ../shared/corpus)
set -uo pipefail
cd "$(dirname "$0")/.."
verbose=0
if [ "${1:-}" = "-v" ]; then verbose=1; shift; fi
build=${1:-build}
corpus=${2:-${ORVIX_CORPUS_DIR:-../shared/corpus}}
cli="$build/cli/orvix-cli"
[ -x "$cli" ] || { echo "build orvix-cli first ($cli not found)" >&2; exit 2; }
command -v 7zz > /dev/null || { echo "7zz is not installed" >&2; exit 2; }
[ -d "$corpus/zip" ] || { echo "no corpus at $corpus" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=0
differ=0
while IFS= read -r -d '' file; do
  files=$((files + 1))
  ours=pass
  "$cli" t "$file" < /dev/null > "$work/ours" 2>&1 || ours=fail
  theirs=pass
  # No password on a terminal: an encrypted entry fails for both.
  7zz t -bd -p "$file" < /dev/null > "$work/theirs" 2>&1 || theirs=fail
  [ "$ours" = "$theirs" ] && continue
  differ=$((differ + 1))
  echo "$ours $theirs zip/${file#"$corpus"/zip/}"
  if [ "$verbose" = 1 ]; then
    sed -n '1,6s/^/    orvix: /p' "$work/ours"
    grep -E 'ERROR|Error|WARNING|Warning|Everything|Sub items|Files:' "$work/theirs" | head -6 | sed 's/^/    7zz:   /'
  fi
done < <(find "$corpus/zip" -type f -print0 | sort -z)
echo "$differ of $files files differ"
