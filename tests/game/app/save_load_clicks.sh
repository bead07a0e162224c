#!/bin/bash
# Plays a game made from the template through its save and load screens: clicks the sky until
# the choice shows (a row's dark face where the first row's middle lies, answer_clicks.sh), then,
# on the button bar the choice wait shows at the screen's foot, the save button (SaveLoad writes
# bank 0, slot 0: SAVEDATA\DATA0000.SAV, clicked again until the file is there), then the load
# button (SaveLoad chooses that save; the frame ends its run and MAIN loads it and runs on), and
# then plays on to the third answer's ending (answer_clicks.sh 2). With `later`, Shift+F1
# quick-saves at the choice instead (SAVEDATA\DATA1100.SAV), the first answer is taken, and in
# its scene, once the field shows, F1 loads the quick save; once the field has gone, the second
# answer is taken. (A press on the bar's buttons at a click wait also counts as the click that
# ends the wait, so the later scene's load goes by the key.) The bar's buttons are 76 pixels
# apart, the save button's middle at (512, 563) of the 1024 x 576 game area, the load button's at
# (587, 563).
#   save_load_clicks.sh <window title> <process id> <game folder> [later]
set -uo pipefail
title="$1"
process="$2"
game="$3"
when="${4:-}"
here="$(cd "$(dirname "$0")" && pwd)"
window=""
# Window coordinates of a point of the game area: the window's menu bar lies above it.
geometry() {
  window="$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
}
# The pointer comes onto the spot in two steps and rests there a second and a half before the
# press: the bar slides in under a pointer at the screen's foot, and its button takes the press
# once the pointer has moved onto it there.
click() {
  local x="$1" y=$((HEIGHT - 576 + $2))
  xdotool windowraise "$window" mousemove --window "$window" "$x" $((y - 6)) >/dev/null 2>&1
  sleep 0.3
  xdotool mousemove --window "$window" "$x" "$y" >/dev/null 2>&1
  sleep 1.5
  xdotool mousedown 1 >/dev/null 2>&1
  sleep 0.25
  xdotool mouseup 1 >/dev/null 2>&1
}
# The red of the game area's pixel at the first row's middle, as 0-255.
row_red() {
  timeout 20 import -window "$window" png:- 2>/dev/null |
    convert - -format "%[fx:int(255*p{512,$((HEIGHT - 576 + 205))}.r)]" info: 2>/dev/null
}
alive() { kill -0 "$process" 2>/dev/null; }
# A key to the game's window, which takes the focus first.
key() {
  xdotool windowfocus "$window" >/dev/null 2>&1
  sleep 0.3
  xdotool key "$1" >/dev/null 2>&1
}
# Does what the words after the save's file name say (a click, a key) up to twelve times, until
# that save is in the game's save folder (under the emulation a key may come to nothing).
save_until_there() {
  local file="$1"
  shift
  for _ in $(seq 12); do
    alive || exit 0
    "$@"
    for _ in $(seq 10); do
      [ -s "$game/SAVEDATA/$file" ] && return 0
      sleep 0.5
    done
  done
}
chosen=""
while alive; do
  if geometry; then
    red="$(row_red)"
    [ -n "$red" ] && [ "$red" -lt 100 ] && { chosen=1; break; }
    click 512 115
  fi
  sleep 1
done
[ -n "$chosen" ] || exit 0
echo "save_load_clicks: the choice shows"
# The choice wait glides the pointer onto the first row first.
sleep 3
if [ "$when" = later ]; then
  # The first answer's scene shows a field: the red of the game area at (100, 450) is below 150
  # there, and above it in the first scene's sky.
  field_shows() {
    local red
    red="$(timeout 20 import -window "$window" png:- 2>/dev/null |
      convert - -format "%[fx:int(255*p{100,$((HEIGHT - 576 + 450))}.r)]" info: 2>/dev/null)"
    [ -n "$red" ] && [ "$red" -lt 150 ]
  }
  save_until_there DATA1100.SAV key shift+F1
  echo "save_load_clicks: quick saved: $(ls "$game/SAVEDATA")"
  sleep 2
  for _ in $(seq 10); do
    alive || exit 0
    field_shows && break
    click 512 205
    sleep 2
  done
  echo "save_load_clicks: first answer taken"
  sleep 2
  for _ in $(seq 8); do
    alive || exit 0
    key F1
    sleep 3
    field_shows || break
  done
  echo "save_load_clicks: quick save loaded"
  exec "$here/answer_clicks.sh" "$title" "$process" 1
fi
save_until_there DATA0000.SAV click 512 563
echo "save_load_clicks: saved: $(ls "$game/SAVEDATA")"
sleep 2
click 587 563
echo "save_load_clicks: load clicked"
sleep 3
exec "$here/answer_clicks.sh" "$title" "$process" 2
