#!/bin/bash
# The sample game's picture test: makes the sample game, runs SORAHANE.exe on the test's display,
# takes a picture of the game area part way through its opening transition (drawn in mode 2 on the
# DirectDraw back buffer), one while the script's SOB message window shows, one each of its
# named effects (the disc glided by "sp_fade", the quake, the screen at rest after it) and another
# once the TGS scene waits for its click, the game holding each of them until it is taken
# (sorahane_demo_opening_shots in scripts/env.sh); saves the scene with the quick-save key and loads it with
# the quick-load key, and pictures the restored screen once the line has run again; goes on to the scene's second line and pictures its history
# screen and its system menu, then its choice of two (as scripts/demo does), then answers the wait with a click a second
# (scripts/demo_clicks). The game must end with code
# 0, its script must report the scene's result retTgsExp 0 after one load in SCENE.TXT, and the
# pictures must
# pass check_transition_shot.sh, check_sob_shot.sh (the SOB window's rectangle), check_effects_shot.sh, check_demo_shot.sh (the scene's
# background and its message window, before the save and after the load), check_history_shot.sh, check_menu_shot.sh and check_choice_shot.sh.
# Under the emulation the run starts in a new Wine session, and a run that the emulator ended or
# stopped is made again until a try ends by itself, as long as the entry's time allows
# (sorahane_run_again_after_emulator_death in scripts/env.sh).
#   run_demo_shot.sh <source root> <build dir>
set -uo pipefail
ROOT="$1"
BUILD_DIR="$2"
export ROOT BUILD_DIR
if [ -n "${SORAHANE_EMULATED_I386:-}" ]; then
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};dsound="
fi
OUT="$BUILD_DIR/sample_game_shot"
game="$OUT/game"
log="$OUT/run.log"
. "$ROOT/scripts/env.sh"  # the Wine session functions
title='そらはね体験版'
rm -f "$log".try*
sorahane_wine_session new
try=0
while :; do
  try=$((try + 1))
  sorahane_try_began
  mkdir -p "$OUT"
  if ! sorahane_make_demo_game "$log" "$game" single; then
    echo "the game was not made"; cat "$log"; exit 1
  fi
  sorahane_hold_demo_phases "$game" || { echo "the hold files were not made"; exit 1; }
  sorahane_start_game "$game" 420 "$log" SORAHANE.exe
  runner=$SORAHANE_GAME_PID
  # The opening's pictures: the transition part way, the SOB message window, the named effects and
  # the scene, each held by the game until it is taken.
  sorahane_demo_opening_shots "$title" "$runner" "$game" "$OUT"
  # On the second line, the history screen and the system menu, opened by their keys.
  rm -rf "$OUT/history" "$OUT/menu" "$OUT/restored" "$OUT/choice"
  screens=0
  "$ROOT/scripts/demo_screens" "$title" "$runner" "$OUT" || screens=1
  sorahane_click_until_end "$title" "$runner"
  code=$?
  sorahane_run_again_after_emulator_death "$code" "$try" "$log" "the picture run" "$SORAHANE_GAME_HOST_LOST" && continue
  break
done
status=0
[ "$code" = 0 ] || { echo "SORAHANE.exe ended with $code"; status=1; }
"$ROOT/tests/game/app/check_transition_shot.sh" "$OUT/transition/screenshot.png" || status=1
"$ROOT/tests/game/app/check_sob_shot.sh" "$OUT/sob/screenshot.png" || status=1
for effect in sp_fade quake rest; do
  "$ROOT/tests/game/app/check_effects_shot.sh" "$effect" "$OUT/effects/$effect/screenshot.png" || status=1
done
"$ROOT/tests/game/app/check_demo_shot.sh" "$OUT/screenshot.png" || status=1
"$ROOT/tests/game/app/check_demo_shot.sh" "$OUT/restored/screenshot.png" || status=1
"$ROOT/tests/game/app/check_history_shot.sh" "$OUT/history/screenshot.png" || status=1
"$ROOT/tests/game/app/check_menu_shot.sh" "$OUT/menu/screenshot.png" || status=1
"$ROOT/tests/game/app/check_choice_shot.sh" "$OUT/choice/screenshot.png" || status=1
[ "$screens" = 0 ] || status=1
grep -q "^SCENE: created 0, ran 0, retTgsExp = 0, loads 1" "$game/SCENE.TXT" 2>/dev/null ||
  { echo "the scene did not end with retTgsExp 0 after one load: $(tr -d '\r' <"$game/SCENE.TXT" 2>/dev/null)"; status=1; }
exit "$status"
