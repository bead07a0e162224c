#!/bin/bash
# Checks a screenshot of the sample game's 1024 x 576 game area while its history screen shows:
# the screen's base picture (SYS/TH_BASE.ELG of the sample content, colour 0x182838 round a
# darker text area) covers most of the game area, and the text area holds light (white text)
# pixels of the two lines the scene showed, their names included.
#   check_history_shot.sh <screenshot.png>
set -uo pipefail
SHOT="$1"
[ -s "$SHOT" ] || { echo "check_history_shot: no screenshot $SHOT"; exit 1; }
# Pixels within a small distance of the colour.
colour_pixels() {
  convert "$SHOT" -fuzz 3% -fill black +opaque "$1" -fill white -opaque "$1" -colorspace gray \
    -format "%[fx:int(mean*w*h+0.5)]" info:
}
. "$(dirname "$0")/shot_pixels.sh"
status=0
n="$(colour_pixels '#182838')"
[ "$n" -ge 100000 ] || { echo "check_history_shot: $n pixels of the history's base colour, at least 100000 expected"; status=1; }
n="$(shot_light_pixels 160 75 690 200 78)"
[ "$n" -ge 400 ] || { echo "check_history_shot: the text area has $n light pixels, at least 400 expected"; status=1; }
[ "$status" = 0 ] && echo "check_history_shot: the history screen shows its base and its text"
exit "$status"
