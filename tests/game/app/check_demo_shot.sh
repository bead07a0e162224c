#!/bin/bash
# Checks a screenshot of the sample game's 1024 x 576 game area while its TGS scene waits for the
# click (tools/content/demo_pictures.h): the scene's background in coarse regions (the sky near
# both top corners and at the left, the sun, the field near both sides) and the message window
# (its inside colour in the margin under the text, at the middle and a little to either side),
# each within a small tolerance. No point lies on the text, the name or the button bar. The text
# line (the scene's first, drawn before any in-text font change) must show the message fonts' pair
# in its shape, yellow text (0xFFEB00) edged in red (0xFF4646): its band inside the window holds
# pixels of both, hardly any yellow pixel touches the window's dark inside (a pixel whose red
# channel is below half) while many red ones do, hardly any red pixel lies further than three
# pixels from a yellow one, and the band above the window holds neither. Red text edged in
# yellow, or yellow text over a red drop shadow, puts yellow on the rim; yellow text on a red
# band or box leaves red far from the text.
#   check_demo_shot.sh <screenshot.png>
set -uo pipefail
SHOT="$1"
status=0
[ -s "$SHOT" ] || { echo "check_demo_shot: no screenshot $SHOT"; exit 1; }
read -r w h < <(identify -format '%w %h\n' "$SHOT")
[ "$w" = 1024 ] && [ "$h" = 576 ] || { echo "check_demo_shot: the shot is $w x $h, not 1024 x 576"; exit 1; }
. "$(dirname "$0")/shot_pixels.sh"
near() {
  shot_is_near "$2" "$3" "$4" ||
    { echo "check_demo_shot: $1 ($2, $3) is $(shot_pixel "$2" "$3"), not $(printf '%06X' "$4")"; status=1; }
}
sky=0x78A8E0 field=0x4C8C3C sun=0xFFE070 window=0x1C2C48
near "the sky at the top left" 20 20 $sky
near "the sky at the top right" 1003 20 $sky
near "the sky at the left" 20 300 $sky
# The scene zooms its background to 1.25 about (512, 288): the sun, drawn at (840, 110), ends at
# (922, 66).
near "the sun" 922 66 $sun
near "the field at the left" 20 420 $field
near "the field at the right" 1003 420 $field
# The window stands on y 534 with its middle at x 512; its bottom margin is 11 pixels.
near "the message window's middle" 512 528 $window
near "the message window left of the middle" 412 528 $window
near "the message window right of the middle" 612 528 $window
# The pixels of the colour (#RRGGBB, within 3 %) in the w x h box at (x, y) that have a neighbour
# (left, right, above or below) whose red channel is below half: the rim of ink on a dark ground.
#   rim_pixels x y w h colour
rim_pixels() {
  convert "$SHOT" -crop "$3x$4+$1+$2" +repage \
    \( -clone 0 -fuzz 3% -fill black +opaque "$5" -fill white -opaque "$5" \) \
    \( -clone 0 -channel R -separate +channel -threshold 50% -negate -morphology Dilate Diamond:1 \) \
    -delete 0 -compose Multiply -composite -colorspace gray -format "%[fx:int(mean*w*h+0.5)]" info:
}
declare -A inBand
for colour in text:#FFEB00 edge:#FF4646; do
  n="$(shot_colour_pixels 175 496 670 28 "${colour#*:}")"
  inBand[${colour%%:*}]="$n"
  [ "$n" -ge 400 ] ||
    { echo "check_demo_shot: the text line's band has $n pixels of the ${colour%%:*} colour, at least 400 expected"; status=1; }
  n="$(shot_colour_pixels 175 440 670 28 "${colour#*:}")"
  [ "$n" = 0 ] ||
    { echo "check_demo_shot: the field above the window has $n pixels of the ${colour%%:*} colour, none expected"; status=1; }
done
# An anti-aliased corner may leave a yellow pixel beside the ground: at most one in 20.
n="$(rim_pixels 175 496 670 28 '#FFEB00')"
[ $((n * 20)) -le "${inBand[text]}" ] ||
  { echo "check_demo_shot: $n of the text line's ${inBand[text]} yellow pixels touch the window's inside, the red edge should lie between"; status=1; }
n="$(rim_pixels 175 496 670 28 '#FF4646')"
[ "$n" -ge 100 ] ||
  { echo "check_demo_shot: $n of the text line's red pixels touch the window's inside, at least 100 expected around the yellow"; status=1; }
# The pixels of the colour (#RRGGBB, within 3 %) in the w x h box at (x, y) further than three
# pixels from any pixel of the other colour.
#   far_pixels x y w h colour other
far_pixels() {
  convert "$SHOT" -crop "$3x$4+$1+$2" +repage \
    \( -clone 0 -fuzz 3% -fill black +opaque "$5" -fill white -opaque "$5" \) \
    \( -clone 0 -fuzz 3% -fill black +opaque "$6" -fill white -opaque "$6" -morphology Dilate Disk:3 -negate \) \
    -delete 0 -compose Multiply -composite -colorspace gray -format "%[fx:int(mean*w*h+0.5)]" info:
}
# An edge hugs its text: a red pixel away from the yellow at most one in 20.
n="$(far_pixels 175 496 670 28 '#FF4646' '#FFEB00')"
[ $((n * 20)) -le "${inBand[edge]}" ] ||
  { echo "check_demo_shot: $n of the text line's ${inBand[edge]} red pixels lie further than three pixels from the yellow, the red should only edge it"; status=1; }
[ "$status" = 0 ] && echo "check_demo_shot: the scene's background, its message window and its text line show"
exit "$status"
