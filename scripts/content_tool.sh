# Runs game_content.exe under Wine for scripts/make_demo_game and scripts/make-game. Sourced, not
# run; needs ROOT, BUILD_DIR and a Wine set-up (scripts/env.sh).
#   content <subcommand> <words...>
#   w <path>                         the path's Windows name
# The sorahane_* helpers of the Wine set-up: the signs of a process the emulator ended.
. "$ROOT/scripts/env.sh"
CONTENT_TOOL="$BUILD_DIR/bin/game_content.exe"
# A file's Windows name, through the drive Z: that every Wine prefix has for the Unix root. It is
# worked out here, not asked of winepath: under the emulation a Wine process can die as it starts,
# and a name that came back empty would send the tool's file nowhere.
w() {
  local path
  path="$(realpath -m "$1")"
  printf 'Z:%s' "${path//\//\\}"
}
# What the tool says, with each Windows name of a Unix file (Z:\...) given back as the Unix path.
content_says() {
  perl -pe 's{Z:((?:\\[^\\:*?"<>|\r\n]*)+)}{my $p = $1; $p =~ tr{\\}{/}; $p}ge' "$1"
}
# True when a run of the tool that ended with <code>, its output in <file>, was ended by the
# emulator: under the emulation, its time-out (124), an end by a signal (128 and above), or the
# emulator's lines in its own output. The tool's own refusal of a source (1, with its
# "FILE:LINE: message") is final.
content_died() {
  [ -n "${SORAHANE_EMULATED_I386:-}" ] && [ "$1" != 0 ] || return 1
  [ "$1" = 124 ] || [ "$1" -ge 128 ] || grep -aqE "$SORAHANE_EMULATOR_DEATHS" "$2"
}
# Each run of the tool is bounded: a Wine process that never ends (its start-up can hang under
# the emulation) is killed. A run the emulator ended is made again in a new Wine session, while
# tries are left (scripts/env.sh).
content() {
  local code try=0 out
  out="$(mktemp)"
  while :; do
    try=$((try + 1))
    sorahane_try_began
    if timeout -k 10 240 wine "$CONTENT_TOOL" "$@" >"$out" 2>&1; then code=0; else code=$?; fi
    content_says "$out"
    [ "$code" = 0 ] && break
    content_died "$code" "$out" || break
    {
      echo "game_content.exe $1: try $try ended with $code, the emulator having ended it"
      sorahane_emulator_deaths "$out" || true
      sorahane_room_for_another_try "$try" || break
      echo "  run again in a new Wine session"
      sorahane_wine_session new
    } >&2
  done
  rm -f "$out"
  return "$code"
}