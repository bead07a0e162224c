#!/bin/bash
# The game area shows the game again after what a player does to its window from the desktop:
# minimised and restored (as from the taskbar), moved off the screen to (-3000, -3000) and back,
# and covered by another window that then goes. Called while the game stands still but for its
# wait cursor (the sample game's scene at its click wait). The area as the screen shows it (the
# root window, not the game's own) is pictured first; each action must first take the game off
# the screen (else the row would show nothing), and then the area must come back to the first
# picture, a few pixels apart at most (where the wait cursor turns). Nothing else changes on a
# still screen, so an area the paint leaves black stays apart: it fails after a minute (ten
# under the emulation), its picture kept as <out>/<row>.png. The actions are played on the
# game's window by bin/window_actions.exe (no window manager runs on the tests' display).
#   check_window_shown.sh <window title> <game process> <out folder>
set -uo pipefail
title="$1"
process="$2"
out="$3"
. "$ROOT/tests/game/app/shot_pixels.sh"
mkdir -p "$out"
actions="$BUILD_DIR/bin/window_actions.exe"
deadline=60
[ -n "${SORAHANE_EMULATED_I386:-}" ] && deadline=600
# Of the 1024 x 576 area, the pixels that may differ from the first picture: the wait cursor's.
most_apart=4000

window="$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1 || true)"
[ -n "$window" ] || { echo "window rows: the game's window is not there"; exit 1; }

# The game area's place on the screen: the 1024 x 576 at the bottom left of the window's frame.
WIDTH="" HEIGHT="" X="" Y=""
eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
[ -n "$WIDTH" ] || { echo "window rows: the game's window has no place"; exit 1; }
area="1024x576+$((X + (WIDTH - 1024) / 2))+$((Y + HEIGHT - (WIDTH - 1024) / 2 - 576))"

# That place as the screen shows it (the root window), into <file>.
shoot() {
  timeout 10 import -window root -crop "$area" +repage "$1" 2>/dev/null
}

# The pixels of <file> that differ from the first picture.
apart() {
  compare -metric AE -fuzz 6% "$out/before.png" "$1" null: 2>&1 | cut -d' ' -f1
}

# Waits until the picture is (same) or is not (moved) the first one; false at the deadline.
await() {
  local want="$1" file="$2" start=$SECONDS n
  while [ $((SECONDS - start)) -lt "$deadline" ]; do
    kill -0 "$process" 2>/dev/null || return 1
    if shoot "$file"; then
      n="$(apart "$file")"
      if [ "$want" = same ] && [ "${n%.*}" -le "$most_apart" ] 2>/dev/null; then return 0; fi
      if [ "$want" = moved ] && [ "${n%.*}" -gt $((1024 * 576 / 4)) ] 2>/dev/null; then return 0; fi
    fi
    sleep 0.5
  done
  return 1
}

act() {
  wine "$actions" "$@" 2>>"$out/window_actions.log"
}

# The first picture once the screen stands still (a line's reveal may still be running).
shoot "$out/before.png" || { echo "window rows: the game area could not be pictured"; exit 1; }
start=$SECONDS
until shoot "$out/still.png" && [ "$(apart "$out/still.png")" -le "$most_apart" ] 2>/dev/null; do
  [ $((SECONDS - start)) -lt "$deadline" ] || { echo "window rows: the game area never stood still"; exit 1; }
  mv -f "$out/still.png" "$out/before.png" 2>/dev/null
  sleep 0.5
done
rm -f "$out/still.png"
status=0
row() {
  local name="$1" away="$2" back="$3"
  if ! $away || ! await moved "$out/$name.away.png"; then
    echo "window rows: $name: the game did not leave the screen (the row cannot show anything)"
    status=1
    $back
    return
  fi
  if ! $back || ! await same "$out/$name.png"; then
    echo "window rows: $name: the game area did not show the game again ($(apart "$out/$name.png") pixels apart)"
    status=1
    return
  fi
  rm -f "$out/$name.png" "$out/$name.away.png"
  echo "window rows: $name: the game area shows the game again"
}

minimise() { act minimise "$title"; }
restore() { act restore "$title"; }
row minimised minimise restore

place=""
move_away() {
  place="$(act move "$title" -3000 -3000)"
}
move_back() {
  [ -n "$place" ] && act move "$title" $place
}
row moved_off_screen move_away move_back

cover_file="$out/COVER.TXT"
cover_pid=""
cover() {
  : >"$cover_file"
  (cd "$out" && exec wine "$actions" cover "$title" COVER.TXT) 2>>"$out/window_actions.log" &
  cover_pid=$!
}
uncover() {
  rm -f "$cover_file"
  [ -n "$cover_pid" ] && wait "$cover_pid"
}
row covered cover uncover
exit "$status"
