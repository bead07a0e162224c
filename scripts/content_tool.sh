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
# Each run of the tool is bounded: a Wine process that never ends (its start-up can hang under
# the emulation) is killed. Under the emulation a run that the emulator ended or stopped is made
# again in a new Wine session, as the tests' runs are (scripts/env.sh).
content() {
  local code try=0 out
  out="$(mktemp)"
  while :; do
    try=$((try + 1))
    sorahane_try_began
    if timeout -k 10 240 wine "$CONTENT_TOOL" "$@" >"$out" 2>&1; then code=0; else code=$?; fi
    cat "$out"
    [ "$code" = 0 ] && break
    sorahane_run_again_after_emulator_death "$code" "$try" "$out" "game_content.exe $1" >&2 ||
      break
  done
  rm -f "$out" "$out".try*
  return "$code"
}
