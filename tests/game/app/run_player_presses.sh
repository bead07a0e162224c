#!/bin/bash
# The player's presses through the real program: scripts/new-game writes the template game, its
# first scene is replaced by one of 26 messages before its choice, each message on a background
# colour of its own (player_presses.sh reads the message shown from a picture), the text shown at
# once (@24 = 1), and scripts/make-game builds it. SORAHANE.exe plays it while player_presses.sh
# presses as a player does and checks each step; the run must end with code 0 at the first
# answer's ending, and every step of the driver must have passed. Under the emulation the game
# runs without DirectSound and a run or a build the emulator ended is made again while the
# entry's time allows (sorahane_run_again_after_emulator_death in scripts/env.sh).
#   run_player_presses.sh <source root> <build dir>
set -uo pipefail
ROOT="$1"
BUILD_DIR="$2"
export ROOT BUILD_DIR
if [ -n "${SORAHANE_EMULATED_I386:-}" ]; then
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};dsound="
fi
. "$ROOT/scripts/env.sh"
OUT="$BUILD_DIR/player_presses_test"
rm -rf "$OUT"
mkdir -p "$OUT"
"$ROOT/scripts/new-game" "$OUT/source" >"$OUT/new-game.log" 2>&1 ||
  { echo "new-game failed"; cat "$OUT/new-game.log"; exit 1; }
last=26
{
  echo "*start"
  for n in $(seq "$last"); do
    # Each message a line of its own, where a load made in it goes back to.
    echo ".line"
    red=$((120 + 5 * n))
    # Red and blue alike, whichever order the colour word takes.
    echo "[ClearBackground $((red * 65536 + 48 * 256 + red)), 0]"
    if [ "$n" = "$last" ]; then
      echo "「どちらへ行きますか。」"
      echo "[Choices _, \"野原を歩く\", \"丘に登る\", \"野原を走る\", _, _, _, _, _, 0]"
      echo "[ChoiceWait]"
    else
      echo "「$n番目のメッセージです。」"
      echo "[EndMessage]"
    fi
  done
} >"$OUT/source/START.tgs.txt"
# A read flag for each of its lines.
sed -i "s/^START = [0-9]*,/START = $last,/" "$OUT/source/TGS_INIT.txt"
grep -q "^START = $last," "$OUT/source/TGS_INIT.txt" || { echo "TGS_INIT.txt lists no START"; exit 1; }
echo "@24 = 1" >>"$OUT/source/APP_CFG.txt"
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
game="$OUT/play"
log="$OUT/play.log"
result="$OUT/presses.txt"
try=0
while :; do
  try=$((try + 1))
  sorahane_try_began
  rm -rf "$game"
  cp -r "$OUT/game" "$game"
  sorahane_start_game "$game" 1500 "$log" SORAHANE.exe
  runner=$SORAHANE_GAME_PID
  "$ROOT/tests/game/app/player_presses.sh" 'テンプレートのゲーム' "$runner" "$game" "$result" "$last" >>"$log" 2>&1 &
  presses=$!
  wait "$presses"
  pressed=$?
  # A driver that failed leaves the game waiting: it is ended.
  [ "$pressed" = 0 ] || kill "$runner" 2>/dev/null
  wait "$runner"
  code=$?
  [ "$pressed" = 0 ] &&
    sorahane_run_again_after_emulator_death "$code" "$try" "$log" "the presses" "$SORAHANE_GAME_HOST_LOST" && continue
  break
done
cat "$result"
if grep -q '^FAIL' "$result"; then
  tail -n 20 "$game/SYS_LOG.TXT" 2>/dev/null
  exit 1
fi
if ! grep -q '^done' "$result"; then
  echo "the presses did not run to their end (SORAHANE.exe ended with $code)"; tail -n 20 "$log"; exit 1
fi
reached="$(tr -d '\r' <"$game/ENDING.TXT" 2>/dev/null)"
if [ "$code" != 0 ] || [ "$reached" != "ENDING: WALK, kept answer: 0, games loaded: 2" ]; then
  echo "SORAHANE.exe ended with $code at \"$reached\", not at ENDING: WALK, kept answer: 0, games loaded: 2"; tail -n 20 "$log"; exit 1
fi
echo "the game played to its end at WALK"
exit 0
