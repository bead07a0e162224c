# Pixel helpers of the picture checks (check_*_shot.sh), which source this file after setting
# SHOT to the picture's path.

# The pixel at (x, y) as three decimal channel values.
shot_pixel() {
  convert "$SHOT" -format "%[fx:int(255*p{$1,$2}.r+0.5)] %[fx:int(255*p{$1,$2}.g+0.5)] %[fx:int(255*p{$1,$2}.b+0.5)]" info:
}

# 0 when the pixel at (x, y) lies within 8 of the colour 0xRRGGBB in every channel.
shot_is_near() {
  local r g b pair d
  read -r r g b < <(shot_pixel "$1" "$2")
  local er=$(($3 >> 16 & 255)) eg=$(($3 >> 8 & 255)) eb=$(($3 & 255))
  for pair in "$r $er" "$g $eg" "$b $eb"; do
    set -- $pair
    d=$(($1 - $2))
    [ "${d#-}" -le 8 ] || return 1
  done
  return 0
}

# The pixels of the w x h box at (x, y) whose every channel is above the percentage.
#   shot_light_pixels x y w h percent
shot_light_pixels() {
  convert "$SHOT" -crop "$3x$4+$1+$2" +repage -channel RGB -threshold "$5%" -separate +channel \
    -evaluate-sequence min -format "%[fx:int(mean*w*h+0.5)]" info:
}

# The pixels of the w x h box at (x, y) within 3 % of the colour (#RRGGBB).
#   shot_colour_pixels x y w h colour
shot_colour_pixels() {
  convert "$SHOT" -crop "$3x$4+$1+$2" +repage -fuzz 3% -fill black +opaque "$5" -fill white -opaque "$5" \
    -colorspace gray -format "%[fx:int(mean*w*h+0.5)]" info:
}
