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
# The pixel at (x, y) as three decimal channel values.
pixel() { convert "$SHOT" -format "%[fx:int(255*p{$1,$2}.r+0.5)] %[fx:int(255*p{$1,$2}.g+0.5)] %[fx:int(255*p{$1,$2}.b+0.5)]" info:; }
near() {
  local r g b
  read -r r g b < <(pixel "$2" "$3")
  local er=$(($4 >> 16 & 255)) eg=$(($4 >> 8 & 255)) eb=$(($4 & 255))
  for pair in "$r $er" "$g $eg" "$b $eb"; do
    set -- $pair
    local d=$(($1 - $2))
    [ "${d#-}" -le 8 ] || { status=1; break; }
  done
  [ "$status" = 0 ] || echo "check_transition_shot: $1 is $(pixel "$2" "$3"), not $(printf '%06X' "$4")"
}
near "the box's upper left quarter (400, 250)" 400 250 0xC04040
[ "$status" = 0 ] && near "the box's lower right quarter (620, 330)" 620 330 0xC0A040
[ "$status" = 0 ] && near "the upper left corner" 1 1 0x000000
[ "$status" = 0 ] && near "the lower right corner" 1022 574 0x000000
[ "$status" = 0 ] && near "(100, 100), outside the box" 100 100 0x000000
[ "$status" = 0 ] && echo "check_transition_shot: the transition shows"
exit "$status"
