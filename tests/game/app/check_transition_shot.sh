#!/bin/bash
# Checks a screenshot of the sample game's 1024 x 576 game area during its opening transition
# (tools/demo_game/MAIN.sob.txt): routine 11 in drawing mode 2 draws the background (four coloured
# quarters, tools/content/demo_pictures.h) as a box growing from the middle onto the DirectDraw back
# buffer, which is cleared to black each frame. Part way the box holds the picture's quarters around
# the middle, (400, 250) in the upper left one and (620, 330) in the lower right one, while the
# corners and (100, 100) are still black: the transition under way, neither the empty screen nor
# the whole picture.
#   check_transition_shot.sh <screenshot.png>
set -uo pipefail
SHOT="$1"
status=0
[ -s "$SHOT" ] || { echo "check_transition_shot: no screenshot $SHOT"; exit 1; }
read -r w h < <(identify -format '%w %h\n' "$SHOT")
[ "$w" = 1024 ] && [ "$h" = 576 ] || { echo "check_transition_shot: the shot is $w x $h, not 1024 x 576"; exit 1; }
. "$(dirname "$0")/shot_pixels.sh"
near() {
  shot_is_near "$2" "$3" "$4" ||
    { echo "check_transition_shot: $1 is $(shot_pixel "$2" "$3"), not $(printf '%06X' "$4")"; status=1; }
}
near "the box's upper left quarter (400, 250)" 400 250 0xC04040
[ "$status" = 0 ] && near "the box's lower right quarter (620, 330)" 620 330 0xC0A040
[ "$status" = 0 ] && near "the upper left corner" 1 1 0x000000
[ "$status" = 0 ] && near "the lower right corner" 1022 574 0x000000
[ "$status" = 0 ] && near "(100, 100), outside the box" 100 100 0x000000
[ "$status" = 0 ] && echo "check_transition_shot: the transition shows"
exit "$status"
