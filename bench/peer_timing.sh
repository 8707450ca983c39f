# Shared by the benches that time orvix-cli against peer tools on one tree of mixed files
# (text, program binaries, incompressible data; bench/make_mixed_tree.py). Source it from the
# checkout's root after `set -euo pipefail`, with build and size_mb set. It checks the tools,
# makes $work (removed on exit) holding the tree in $work/tree, and gives:
#   run NAME COMMAND...         times one run into a fresh, empty $work/out (said and skipped
#                               when COMMAND is not installed)
#   report VERB BASE NAME...    prints each run's wall time, peak memory, exit status and its
#                               time as a fraction of BASE's (below 1: faster than BASE)

cli="$build/cli/orvix-cli"
[ -x "$cli" ] || { echo "build orvix-cli first ($cli not found)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed for peak memory" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree"
python3 bench/make_mixed_tree.py "$work/tree" "$size_mb"

declare -A secs mem rc
run() {
  local name=$1 status=0
  shift
  command -v "$1" > /dev/null || { echo "$name missing"; return; }
  rm -rf "$work/out"
  mkdir -p "$work/out"
  sync
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null 2>&1 || status=$?
  # A failed command puts a line of its own before the figures.
  read -r "secs[$name]" "mem[$name]" < <(tail -n 1 "$work/time")
  rc[$name]=$status
}

report() {
  local verb=$1 base_name=$2 name ratio
  shift 2
  local base=${secs[$base_name]:-0}
  for name in "$@"; do
    [ -n "${secs[$name]:-}" ] || continue
    ratio=$(awk -v a="${secs[$name]}" -v b="$base" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    echo "$verb $name ${secs[$name]}s peak=$(( ${mem[$name]} / 1024 ))MiB exit=${rc[$name]} of-$base_name=${ratio}"
  done
}
