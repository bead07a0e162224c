#!/bin/bash
# Checks a screenshot of the sample game's 1024 x 576 game area while its TGS scene waits for a
# choice of two (tools/demo_game/SCENE.tgs.txt), the pointer away from the list: the rows stand
# one under the other from (162, 211), 34 pixels high, 45 apart. The shipped text log has the
# second choice taken before, so its caption is drawn in the read colour (cyan, #00FFEB) and the
# first one's in the plain colour (yellow, #FFEB00; without the log both rows are yellow). In the
# caption's box of each row: the first holds plain pixels and none of the read colour, the second
# read-colour pixels and no plain ones.
#   check_choice_shot.sh <screenshot.png>
set -uo pipefail
SHOT="$1"
status=0
[ -s "$SHOT" ] || { echo "check_choice_shot: no screenshot $SHOT"; exit 1; }
read -r w h < <(identify -format '%w %h\n' "$SHOT")
[ "$w" = 1024 ] && [ "$h" = 576 ] || { echo "check_choice_shot: the shot is $w x $h, not 1024 x 576"; exit 1; }
. "$(dirname "$0")/shot_pixels.sh"
plain_colour='#FFEB00' read_colour='#00FFEB'
# The rows' plate, beside the captions.
plate=0x334A6F
for point in "500 228" "500 273"; do
  set -- $point
  shot_is_near "$1" "$2" $plate ||
    { echo "check_choice_shot: the row's plate ($1, $2) is $(shot_pixel "$1" "$2"), not 334A6F"; status=1; }
done
# count <what> <box x y w h> plain|read <least, or 0 for none>
count() {
  local n colour="$plain_colour"
  [ "$6" = read ] && colour="$read_colour"
  n="$(shot_colour_pixels "$2" "$3" "$4" "$5" "$colour")"
  if [ "$7" = 0 ]; then
    [ "$n" = 0 ] || { echo "check_choice_shot: $1 has $n $6 pixels, none expected"; status=1; }
  elif [ "$n" -lt "$7" ]; then
    echo "check_choice_shot: $1 has $n $6 pixels, at least $7 expected"; status=1
  fi
}
count "the first choice's caption" 170 215 120 30 plain 100
count "the first choice's caption" 170 215 120 30 read 0
count "the second choice's caption" 170 260 120 30 read 100
count "the second choice's caption" 170 260 120 30 plain 0
[ "$status" = 0 ] && echo "check_choice_shot: the choice shows its first row plain and its second, taken before, in the read colour"
exit "$status"
