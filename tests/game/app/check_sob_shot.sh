#!/bin/bash
# Checks a screenshot of the sample game's 1024 x 576 game area while its SOB message window shows
# (tools/demo_game/MAIN.sob.txt): the window stands at (32, 400), 960 x 160, filled with an opaque
# dark red. The points lie in the window's corners' neighbourhood, its middle under the text line
# and right of it, each within a small tolerance. A point above the window must not be that red.
# The text button above the window's right end shows its face, checked away from its caption.
# The text itself is checked coarsely: the band of the window's first line and the caption's box
# must hold light (white text) pixels, and the band under the line none, so any legible rendering
# passes.
#   check_sob_shot.sh <screenshot.png>
set -uo pipefail
SHOT="$1"
status=0
[ -s "$SHOT" ] || { echo "check_sob_shot: no screenshot $SHOT"; exit 1; }
read -r w h < <(identify -format '%w %h\n' "$SHOT")
[ "$w" = 1024 ] && [ "$h" = 576 ] || { echo "check_sob_shot: the shot is $w x $h, not 1024 x 576"; exit 1; }
. "$(dirname "$0")/shot_pixels.sh"
near() {
  shot_is_near "$2" "$3" "$4" || { echo "check_sob_shot: $1 ($2, $3) is $(shot_pixel "$2" "$3")"; status=1; }
}
window=0x602030
near "the window near its top left" 40 404 $window
near "the window near its top right" 984 404 $window
near "the window near its bottom left" 40 556 $window
near "the window near its bottom right" 984 556 $window
near "the window's middle under the text" 512 520 $window
near "the window right of the text line" 800 420 $window
# The text button (685) stands above the window's right end: its face near two corners.
face=0xD4D0C8
near "the button's face near its top left" 770 340 $face
near "the button's face near its bottom right" 950 368 $face
# At least `least` light pixels in the box (or none, with least 0).
light() {
  local n
  n="$(shot_light_pixels "$2" "$3" "$4" "$5" "$6")"
  if [ "$7" = 0 ]; then
    [ "$n" = 0 ] || { echo "check_sob_shot: $1 has $n light pixels, none expected"; status=1; }
  elif [ "$n" -lt "$7" ]; then
    echo "check_sob_shot: $1 has $n light pixels, at least $7 expected"; status=1
  fi
}
light "the window's text line" 36 406 300 30 78 200
light "the window under its text line" 36 440 300 30 78 0
light "the button's caption" 820 340 80 28 92 40
light "the button's face left of its caption" 770 336 40 30 92 0
if shot_is_near 512 380 $window; then
  echo "check_sob_shot: (512, 380), above the window, is the window's red too"; status=1
fi
[ "$status" = 0 ] && echo "check_sob_shot: the SOB message window shows its text and the button its caption"
exit "$status"
