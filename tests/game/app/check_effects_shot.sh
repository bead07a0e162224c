#!/bin/bash
# Checks a screenshot of the sample game's 1024 x 576 game area during its named effects
# (tools/demo_game/MAIN.sob.txt). The game screen shows the background of four coloured quarters
# (tools/content/demo_pictures.h), title and line drawn into the upper left one, and the magenta
# disc sprite. Points are checked within a small tolerance, away from the text.
#   sp_fade: "sp_fade" has glided the disc to (480, 256): its middle (512, 288) is magenta and the
#            place it came from, (612, 412), shows the lower right quarter again.
#   quake:   the game screen's background shakes: the quarters show well inside, but the borders
#            between them are not where they are at rest (x 512, y 288), either way.
#   rest:    after the quake: the borders and every corner are as at rest, the disc at (480, 256).
#   check_effects_shot.sh sp_fade|quake|rest <screenshot.png>
set -uo pipefail
MODE="$1"
SHOT="$2"
status=0
[ -s "$SHOT" ] || { echo "check_effects_shot: no screenshot $SHOT"; exit 1; }
read -r w h < <(identify -format '%w %h\n' "$SHOT")
[ "$w" = 1024 ] && [ "$h" = 576 ] || { echo "check_effects_shot: the shot is $w x $h, not 1024 x 576"; exit 1; }
. "$(dirname "$0")/shot_pixels.sh"
near() {
  shot_is_near "$2" "$3" "$4" ||
    { echo "check_effects_shot: $1 ($2, $3) is $(shot_pixel "$2" "$3"), not $(printf '%06X' "$4")"; status=1; }
}
q0=0xC04040 q1=0x40A040 q2=0x4060C0 q3=0xC0A040 disc=0xFF00FF
# Well inside each quarter, away from the text and from the disc; the shake (24 pixels at most either
# way) keeps them there.
near "the upper left quarter" 300 250 $q0
near "the upper right quarter" 800 100 $q1
near "the lower left quarter" 200 450 $q2
near "the lower right quarter" 800 450 $q3
corners_at_rest() { shot_is_near 1 1 $q0 && shot_is_near 1022 1 $q1 && shot_is_near 1 574 $q2 && shot_is_near 1022 574 $q3; }
# Four pixels beside the borders, below the text and away from the disc: a shift of 4 pixels or more
# moves a border over one of them.
borders_at_rest() { shot_is_near 508 240 $q0 && shot_is_near 516 240 $q1 && shot_is_near 100 284 $q0 && shot_is_near 100 292 $q2; }
case "$MODE" in
  sp_fade)
    near "the disc's middle" 512 288 $disc
    near "the disc's former place" 612 412 $q3
    ;;
  quake)
    borders_at_rest && { echo "check_effects_shot: the borders between the quarters are at rest: the screen does not shake"; status=1; }
    ;;
  rest)
    borders_at_rest && corners_at_rest ||
      { echo "check_effects_shot: a border or a corner is not where it is at rest: the screen still shakes"; status=1; }
    near "the disc's middle" 512 288 $disc
    near "the disc's left edge" 484 288 $disc
    ;;
  *) echo "usage: check_effects_shot.sh sp_fade|quake|rest <screenshot.png>"; exit 2 ;;
esac
[ "$status" = 0 ] && echo "check_effects_shot: $MODE shows"
exit "$status"
