#!/bin/bash
# The scene picture check on pictures made from the README's scene picture (taken by scripts/demo):
# the picture itself and its text line redrawn as a row of glyphs of bars in the message fonts'
# pair pass; the same glyphs red edged in yellow, and yellow over a red drop shadow three pixels
# down and to the right, fail, each for the yellow on the rim of its text; yellow glyphs on an
# opaque red band across the line, and in an opaque red box around them, fail for the red far
# from the text.
#   check_demo_shot_test.sh <source root> <work dir>
set -uo pipefail
ROOT="$1"
WORK="$2"
CHECK="$ROOT/tests/game/app/check_demo_shot.sh"
SCENE="$ROOT/docs/images/scene.png"
mkdir -p "$WORK"
yellow='#FFEB00' red='#FF4646'

# The glyphs as a white mask over the text line's band (680 x 40 at (170, 488)).
bars=""
for i in $(seq 0 21); do
  x=$((16 + 30 * i))
  bars+="line $((x + 6)),10 $((x + 6)),30 line $x,19 $((x + 20)),19 line $((x + 2)),27 $((x + 18)),12 "
done
convert -size 680x40 xc:black -fill none -stroke white -strokewidth 3 -draw "stroke-linecap round $bars" \
  "$WORK/glyphs.png" || exit 1
convert "$WORK/glyphs.png" -morphology Dilate Disk:2 "$WORK/edge.png" || exit 1
convert "$WORK/glyphs.png" -page +3+3 -background black -flatten "$WORK/shadow.png" || exit 1

# A colour through a mask.
ink() { convert -size 680x40 "xc:$1" \( "$2" -alpha off \) -compose CopyOpacity -composite "$3"; }
# The scene with its text line cleared to the window's inside and the two layers drawn on it.
#   redraw <under> <over> <out>
redraw() {
  convert "$SCENE" -fill '#1C2C48' -draw 'rectangle 172,490 850,526' \
    "$1" -geometry +170+488 -composite "$2" -geometry +170+488 -composite "$3"
}
ink "$red" "$WORK/edge.png" "$WORK/red_edge.png" &&
  ink "$yellow" "$WORK/glyphs.png" "$WORK/yellow_text.png" &&
  ink "$yellow" "$WORK/edge.png" "$WORK/yellow_edge.png" &&
  ink "$red" "$WORK/glyphs.png" "$WORK/red_text.png" &&
  ink "$red" "$WORK/shadow.png" "$WORK/red_shadow.png" || exit 1
redraw "$WORK/red_edge.png" "$WORK/yellow_text.png" "$WORK/edged.png" &&
  redraw "$WORK/yellow_edge.png" "$WORK/red_text.png" "$WORK/swapped.png" &&
  redraw "$WORK/red_shadow.png" "$WORK/yellow_text.png" "$WORK/drop_shadow.png" || exit 1
# The band runs across the whole line, the box stands round the glyphs with a margin of six at the sides.
convert -size 680x40 xc:black -fill white -draw 'rectangle 0,8 679,31' "$WORK/band.png" &&
  convert -size 680x40 xc:black -fill white -draw 'rectangle 6,6 673,33' "$WORK/box.png" &&
  ink "$red" "$WORK/band.png" "$WORK/red_band.png" &&
  ink "$red" "$WORK/box.png" "$WORK/red_box.png" &&
  redraw "$WORK/red_band.png" "$WORK/yellow_text.png" "$WORK/on_band.png" &&
  redraw "$WORK/red_box.png" "$WORK/yellow_text.png" "$WORK/in_box.png" || exit 1

passed=0 failed=0
rim="yellow pixels touch the window's inside"
expect() {  # expect pass|fail <picture> <what> [the words of the failure, else the rim's]
  local out words="${4:-$rim}"
  out="$("$CHECK" "$2" 2>&1)"
  local code=$?
  if [ "$1" = pass ] && [ "$code" = 0 ]; then
    passed=$((passed + 1))
  elif [ "$1" = fail ] && [ "$code" != 0 ] && grep -q "$words" <<<"$out"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "check_demo_shot_test: $3: the check should $1 (exit $code):"
    echo "$out"
  fi
}
expect pass "$SCENE" "the scene picture"
expect pass "$WORK/edged.png" "yellow glyphs edged in red"
expect fail "$WORK/swapped.png" "red glyphs edged in yellow"
expect fail "$WORK/drop_shadow.png" "yellow glyphs over a red drop shadow"
expect fail "$WORK/on_band.png" "yellow glyphs on an opaque red band" "further than three pixels from the yellow"
expect fail "$WORK/in_box.png" "yellow glyphs in an opaque red box" "further than three pixels from the yellow"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
