#!/usr/bin/env bash
# Drag and drop between the window and another program on a real X server (Xvfb), with the
# mouse driven by xdotool; dnd_peer plays the file manager on the other side.
#   1. A row dragged out of the list onto a folder window arrives there with its bytes.
#   2. A file dragged from another window onto the window, confirmed in the Add dialog, ends up
#      in the open archive with its bytes.
# Usage: drag_and_drop_xvfb.sh ORVIX DND_PEER WORK_DIR. Exits 77 (skipped) without Xvfb or
# xdotool. On failure WORK_DIR keeps the logs and a screenshot (screen.png).
set -u
orvix=$1
peer=$2
work=$3

for tool in Xvfb xdotool zip unzip timeout; do
  if ! command -v "$tool" > /dev/null; then
    echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done

# Never the person's own display, not even for a screenshot.
unset DISPLAY
rm -rf "$work"
mkdir -p "$work"/{home,tmp,runtime,registry,src,in,out}
chmod 700 "$work/runtime"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
  wait 2> /dev/null
}
trap cleanup EXIT

fail() {
  echo "FAIL: $* (display ${DISPLAY:-none})"
  if [ -n "${DISPLAY:-}" ] && command -v import > /dev/null; then
    import -display "$DISPLAY" -window root "$work/screen.png" 2> /dev/null && echo "screenshot: $work/screen.png"
  fi
  for log in "$work"/*.log; do
    [ -s "$log" ] && { echo "--- $log"; tail -n 30 "$log"; }
  done
  exit 1
}

# wait_for WHAT SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds; fails the test
# after SECONDS.
wait_for() {
  local what=$1 seconds=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "timed out after ${seconds}s waiting for $what"
    sleep 0.1
  done
}

# The X server on a free display, which it names on fd 3 once it takes connections.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for "Xvfb" 20 test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"

# Nothing from the person's own session: settings, temporary files and the desktop are private.
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER XDG_CURRENT_DESKTOP QT_QPA_PLATFORMTHEME
export QT_QPA_PLATFORM=xcb HOME=$work/home TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/runtime \
       XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
       XDG_CACHE_HOME=$work/home/.cache ORVIX_REGISTRY_DIR=$work/registry

# Enough rows to fill the list, so that a press in its middle lands on one; each file's bytes
# are its own. The names need escaping in a URL.
for i in $(seq -w 1 60); do
  head -c $((1000 + 37 * 10#$i)) /dev/urandom > "$work/src/entry $i #%.bin"
done
(cd "$work/src" && zip -q -X ../archive.zip ./*.bin) || fail "zip could not make the archive"
# What is dropped onto the window: a file, and a folder with a file in it.
head -c 5000 /dev/urandom > "$work/in/dropped #1.dat"
mkdir "$work/in/photos"
head -c 7000 /dev/urandom > "$work/in/photos/p 1.jpg"

# The first visible window of a process, once there is one.
window_of() {
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --pid "$1" 2> /dev/null | head -n 1)
  [ -n "$id" ] && echo "$id"
}

place() {
  xdotool windowmove --sync "$1" "$2" "$3" windowsize --sync "$1" "$4" "$5" \
    || fail "could not place window $1"
}

"$orvix" "$work/archive.zip" > "$work/orvix.log" 2>&1 &
orvix_pid=$!
pids+=($orvix_pid)
main=$(window_of $orvix_pid) || fail "no window of orvix appeared"
place "$main" 0 0 760 560
title_shows_archive() { xdotool getwindowname "$main" | grep -q archive.zip; }
wait_for "the archive in the window title" 20 title_shows_archive

"$peer" target "$work/out" "$work/out.done" > "$work/target.log" 2>&1 &
target_pid=$!
pids+=($target_pid)
target=$(window_of $target_pid) || fail "no window of dnd_peer target appeared"
place "$target" 820 0 400 300

"$peer" source "$work/in/dropped #1.dat" "$work/in/photos" > "$work/source.log" 2>&1 &
source_pid=$!
pids+=($source_pid)
source=$(window_of $source_pid) || fail "no window of dnd_peer source appeared"
place "$source" 820 400 400 300

# Drags from (x1, y1) to (x2, y2): press, a few short moves so that the drag starts, steps to
# the target, then small moves there until LOG says the target has taken the drag (the peer
# prints it, whichever side it plays), and only then the release. A release before the target
# has answered would end the drag without a drop.
drag() {
  local x1=$1 y1=$2 x2=$3 y2=$4 log=$5 taken=$6 i
  # (No --sync here: xdotool then waits seconds for a move when the pointer is already there.)
  xdotool mousemove "$x1" "$y1"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  for i in 1 2 3 4 5 6; do
    xdotool mousemove --sync $((x1 + 5 * i)) "$y1"
    sleep 0.05
  done
  for i in $(seq 1 20); do
    xdotool mousemove $((x1 + 30 + (x2 - x1 - 30) * i / 20)) $((y1 + (y2 - y1) * i / 20))
    sleep 0.05
  done
  local deadline=$((SECONDS + 20))
  i=0
  until grep -q "$taken" "$log"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      xdotool mouseup 1
      fail "the drag to ($x2, $y2) was not taken: no \"$taken\" in $log"
    fi
    i=$((i + 1))
    xdotool mousemove "$x2" $((y2 + i % 2))
    sleep 0.1
  done
  xdotool mouseup 1
}

# 1. Drag out: select a row in the middle of the list and drag it onto the folder window.
list_x=420
list_y=300
xdotool mousemove --sync $list_x $list_y click 1
# Longer than a double-click, which would open the row in a viewer.
sleep 1
drag $list_x $list_y 1020 150 "$work/target.log" "drag entered"
wait_for "the drop on the folder window" 20 test -s "$work/out.done"
mapfile -t got < "$work/out.done"
[ "${#got[@]}" -eq 1 ] || fail "the folder window got ${#got[@]} items (${got[*]}), not one"
name=${got[0]}
[ -f "$work/src/$name" ] || fail "the folder window got \"$name\", which is no entry of the archive"
cmp "$work/src/$name" "$work/out/$name" || fail "$name dragged out differs from the file put into the archive"
echo "drag out: $name arrived with its bytes"

# 2. Drop in: drag the file and the folder onto the window; the Add dialog opens with them;
# Return confirms. The folder's own name is stored.
drag 1020 550 420 300 "$work/source.log" "drag accepted"
# (xdotool's search matches any of its conditions unless told --all.)
add=$(timeout 20 xdotool search --sync --all --onlyvisible --pid $orvix_pid --name '^Add$' 2> /dev/null | head -n 1)
[ -n "$add" ] || fail "the Add dialog did not open after the drop"
xdotool windowfocus --sync "$add"
add_has_focus() { [ "$(xdotool getwindowfocus 2> /dev/null)" = "$add" ]; }
wait_for "the keyboard focus on the Add dialog" 10 add_has_focus
xdotool key Return
archive_lists() { unzip -Z1 "$work/archive.zip" 2> /dev/null | grep -qxF "$1"; }
wait_for "the dropped items in the archive" 20 archive_lists "photos/p 1.jpg"
for entry in "dropped #1.dat" "photos/p 1.jpg"; do
  archive_lists "$entry" || fail "\"$entry\" is not in the archive: $(unzip -Z1 "$work/archive.zip" | grep -v '^entry')"
  unzip -p "$work/archive.zip" "$entry" | cmp - "$work/in/$entry" \
    || fail "\"$entry\" in the archive differs from the dropped file"
done
echo "drop in: the dropped file and folder were added with their bytes"

cleanup
trap - EXIT
rm -rf "$work"
echo "PASS"
