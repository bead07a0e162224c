#!/bin/bash
# The program test of the template game: scripts/new-game writes it, scripts/make-game builds it
# (no test run, the programs of this build), and SORAHANE.exe plays it five times to its end, its
# click waits answered by clicks: its three-way choice answered once each way
# (answer_clicks.sh), and once, at the choice, a save and a load through the bar's buttons,
# which run the game's SaveLoad script, before the third answer (save_load_clicks.sh); and once
# quick-saved at the choice, the first answer taken and the quick save loaded in the scene it led
# to, before the second answer: the load takes MAIN back to the first scene's row, which the save
# kept, and the answer kept in var:2 back to the save's. Each run must end with code 0, and
# ENDING.TXT, which the template's MAIN writes when a scene ends, must name the ending of the
# answer taken last, WALK for the first and the third, HILL for the second, the answer the first
# scene kept (0 for the first; WALK's line that depends on it shows for 2), and the games loaded:
# none, and one after a load. Under the
# emulation the game runs without DirectSound (as scripts/play runs it there), each run starts in
# a new Wine session, and a run or a build that the emulator ended is made again while the
# entry's time allows (sorahane_run_again_after_emulator_death in scripts/env.sh).
#   run_game_template.sh <source root> <build dir>
set -uo pipefail
ROOT="$1"
BUILD_DIR="$2"
export ROOT BUILD_DIR
if [ -n "${SORAHANE_EMULATED_I386:-}" ]; then
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};dsound="
fi
. "$ROOT/scripts/env.sh"
OUT="$BUILD_DIR/game_template_test"
rm -rf "$OUT"
mkdir -p "$OUT"
"$ROOT/scripts/new-game" "$OUT/source" >"$OUT/new-game.log" 2>&1 ||
  { echo "new-game failed"; cat "$OUT/new-game.log"; exit 1; }
sorahane_wine_session new
try=0
while :; do
  try=$((try + 1))
  sorahane_try_began
  "$ROOT/scripts/make-game" "$OUT/source" "$OUT/game" >"$OUT/make-game.log" 2>&1 && break
  code=$?
  sorahane_run_again_after_emulator_death "$code" "$try" "$OUT/make-game.log" "make-game" && continue
  echo "make-game failed ($code)"; cat "$OUT/make-game.log"; exit 1
done
status=0
for answer in 0 1 2 save_load load_later; do
  case "$answer" in
    0) expected="WALK, kept answer: 0, games loaded: 0"; driver=(answer_clicks.sh 0) ;;
    1) expected="HILL, kept answer: 1, games loaded: 0"; driver=(answer_clicks.sh 1) ;;
    2) expected="WALK, kept answer: 2, games loaded: 0"; driver=(answer_clicks.sh 2) ;;
    save_load) expected="WALK, kept answer: 2, games loaded: 1"; driver=(save_load_clicks.sh "$OUT/game$answer") ;;
    *) expected="HILL, kept answer: 1, games loaded: 1"; driver=(save_load_clicks.sh "$OUT/game$answer" later) ;;
  esac
  game="$OUT/game$answer"
  log="$OUT/play$answer.log"
  rm -f "$log".try*
  sorahane_wine_session new
  try=0
  while :; do
    try=$((try + 1))
    sorahane_try_began
    rm -rf "$game"
    cp -r "$OUT/game" "$game"
    sorahane_start_game "$game" 300 "$log" SORAHANE.exe
    runner=$SORAHANE_GAME_PID
    "$ROOT/tests/game/app/${driver[0]}" 'テンプレートのゲーム' "$runner" "${driver[@]:1}" >>"$log" 2>&1 &
    clicks=$!
    wait "$runner"
    code=$?
    kill "$clicks" 2>/dev/null
    wait "$clicks" 2>/dev/null
    sorahane_run_again_after_emulator_death "$code" "$try" "$log" "answer $answer" "$SORAHANE_GAME_HOST_LOST" && continue
    break
  done
  reached="$(tr -d '\r' <"$game/ENDING.TXT" 2>/dev/null)"
  if [ "$code" != 0 ]; then
    echo "answer $answer: SORAHANE.exe ended with $code$([ "$code" = 124 ] && echo ' (it did not end by itself)')"
    tail -n 20 "$log"; tail -n 20 "$game/SYS_LOG.TXT" 2>/dev/null; status=1
  elif [ "$reached" != "ENDING: $expected" ]; then
    echo "answer $answer: the game ended at \"$reached\", not at ENDING: $expected"; tail -n 5 "$log"; status=1
  else
    echo "answer $answer: the game played to its end at $expected"
  fi
done
exit "$status"
