#!/bin/bash
# Checks a screenshot of the sample game's 1024 x 576 game area while its system menu shows: the
# menu's base picture (SYS/SM_BASE.ELG of the sample content, 133 x 280 of colour 0x283C60 inside
# a border, most of it under its twelve items) shows between and beside its items.
#   check_menu_shot.sh <screenshot.png>
set -uo pipefail
SHOT="$1"
[ -s "$SHOT" ] || { echo "check_menu_shot: no screenshot $SHOT"; exit 1; }
n="$(convert "$SHOT" -fuzz 3% -fill black +opaque '#283C60' -fill white -opaque '#283C60' -colorspace gray \
  -format "%[fx:int(mean*w*h+0.5)]" info:)"
if [ "$n" -ge 1500 ]; then
  echo "check_menu_shot: the system menu shows ($n pixels of its base)"
  exit 0
fi
echo "check_menu_shot: $n pixels of the menu's base colour, at least 1500 expected"
exit 1
