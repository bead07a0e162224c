#!/bin/bash
# The program test: makes the sample game and runs SORAHANE.exe on it in the single-threaded and
# the threaded mode, answering its TGS scene's click wait with a click a second
# (scripts/demo_clicks). Each run must end with exit code 0, writing the start-up log, USER.CFG
# (beside the program in save-folder mode 1) and SAVEDATA\APP_CFG.DAT; the script itself writes
# DEMO.TXT through its file commands, EFFECTS.TXT with the words of the "sp_fade" and "quake" it
# made (neither 0), the answer of its opening transition on the back buffer (0) and how many frames
# a transition on a screen it never shows took to end (at least one), and SCENE.TXT
# with the scene's result, retTgsExp 0, no load, the voice channel holding the voiced line's
# sound as the sample game ships it (VOICE\SORA01.OGG: one channel, 22050 Hz, 16 bits) and the
# voice's played mark cleared (the scene asked for it). Where the game runs without a sound device
# (under the emulation, below) the log lists no sound device, the scene asks for the voice all the
# same, its load is refused (the channel holds nothing, whose format is refused: 1, all zero), and
# the rest is as with sound. Under the emulation each run starts in a new Wine session, and a run
# that the emulator ended or stopped is made again until a try ends by itself, as long as the
# entry's time allows (sorahane_run_again_after_emulator_death in scripts/env.sh).
#   run_sample_game.sh <source root> <build dir>
set -uo pipefail
ROOT="$1"
BUILD_DIR="$2"
export ROOT BUILD_DIR
# Under qemu's i386 emulation a Wine process dies once DirectSound's mixing thread runs beside
# the game: there the game runs without sound (its DirectSound creation fails quietly).
voice="voice 0: 1 channel, 22050 Hz, 16 bits, mark 0"
if [ -n "${SORAHANE_EMULATED_I386:-}" ]; then
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-};dsound="
  voice="voice 1: 0 channel, 0 Hz, 0 bits, mark 0"
fi
. "$ROOT/scripts/env.sh"  # the Wine session functions
status=0
# Start-up alone, repeated: a game whose MAIN returns at once, started as a player starts it, in
# both modes. Each start must end with 0 having written the whole start-up log.
for mode in single threaded; do
  game="$BUILD_DIR/sample_game_test/startup_$mode"
  log="$BUILD_DIR/sample_game_test/startup_$mode.log"
  mkdir -p "$BUILD_DIR/sample_game_test"
  rm -f "$log".try* "$log".start.try*
  # A session of its own from the start: the game is made by a Wine program too.
  sorahane_wine_session new
  if ! MAIN_SOURCE="$ROOT/bench/startup_main.sob.txt" sorahane_make_demo_game "$log" "$game" "$mode"; then
    echo "start-up, $mode: the game was not made"; cat "$log"; status=1; continue
  fi
  for start in 1 2 3; do
    try=0
    while :; do
      try=$((try + 1))
      sorahane_try_began
      rm -f "$game/SYS_LOG.TXT"
      # Such a start takes seconds, under the emulation 25 at the most seen, busy all the while:
      # one that stopped on a Wine host the emulator ended (its desktop's, say) is given up after
      # half a minute without processor time under the emulation, natively after two minutes.
      : >"$log.start"
      SORAHANE_STOP_LIMIT=30 sorahane_start_game "$game" 120 "$log.start" SORAHANE.exe
      wait "$SORAHANE_GAME_PID"
      code=$?
      cat "$log.start" >>"$log"
      sorahane_run_again_after_emulator_death "$code" "$try" "$log.start" "start-up, $mode, start $start" \
        "$SORAHANE_GAME_HOST_LOST" &&
        continue
      break
    done
    if [ "$code" != 0 ] || ! grep -q "Initialize Done" "$game/SYS_LOG.TXT" 2>/dev/null; then
      echo "start-up, $mode, start $start: SORAHANE.exe ended with $code$(grep -q "Initialize Done" \
        "$game/SYS_LOG.TXT" 2>/dev/null || echo ', its log not ending the start-up')"
      tail -n 20 "$log"; status=1
    fi
  done
  [ "$status" = 0 ] && echo "start-up, $mode: three starts, each ended with 0 and a whole log"
done
for mode in single threaded; do
  game="$BUILD_DIR/sample_game_test/$mode"
  mkdir -p "$BUILD_DIR/sample_game_test"
  log="$BUILD_DIR/sample_game_test/$mode.log"
  rm -f "$log".try*
  sorahane_wine_session new
  try=0
  while :; do
    try=$((try + 1))
    sorahane_try_began
    # Wine's own helper processes may outlive a run (and, under the emulation, crash into a
    # debugger): their output goes to a file, so that they hold no pipe of the test's.
    if ! sorahane_make_demo_game "$log" "$game" "$mode"; then
      echo "$mode: the game was not made"; cat "$log"; status=1; continue 2
    fi
    # An old time stamp, so that the run must write USER.CFG again.
    touch -d 2001-01-01 "$game/USER.CFG"
    sorahane_start_game "$game" 300 "$log" SORAHANE.exe
    runner=$SORAHANE_GAME_PID
    sorahane_click_until_end 'そらはね体験版' "$runner"
    code=$?
    sorahane_run_again_after_emulator_death "$code" "$try" "$log" "$mode" "$SORAHANE_GAME_HOST_LOST" && continue
    break
  done
  if [ "$code" != 0 ]; then
    echo "$mode: SORAHANE.exe ended with $code$([ "$code" = 124 ] && echo ' (it did not end by itself)')"
    tail -n 40 "$log"; tail -n 20 "$game/SYS_LOG.TXT" 2>/dev/null; status=1
  fi
  for file in SYS_LOG.TXT SAVEDATA/APP_CFG.DAT USER.CFG; do
    [ -s "$game/$file" ] || { echo "$mode: $file was not written"; status=1; }
  done
  [ "$(stat -c %s "$game/SAVEDATA/APP_CFG.DAT" 2>/dev/null)" = 200 ] || { echo "$mode: APP_CFG.DAT is not 200 bytes"; status=1; }
  [ "$(stat -c %Y "$game/USER.CFG")" -gt 978307200 ] || { echo "$mode: USER.CFG was not written"; status=1; }
  [ "$(stat -c %s "$game/USER.CFG")" = 111 ] || { echo "$mode: USER.CFG is not 111 bytes"; status=1; }
  expected="SORAHANE sample game: the script wrote this line (42).
MAIN.SOB copied out of SCRIPT.QPK into MAIN_COPY.SOB (0)."
  [ "$(tr -d '\r' <"$game/DEMO.TXT" 2>/dev/null)" = "$expected" ] ||
    { echo "$mode: DEMO.TXT does not hold the script's lines"; cat "$game/DEMO.TXT"; status=1; }
  [ -s "$game/MAIN_COPY.SOB" ] || { echo "$mode: the script copied nothing out of its archive"; status=1; }
  tr -d '\r' <"$game/SCENE.TXT" 2>/dev/null |
    grep -qx "SCENE: created 0, ran 0, retTgsExp = 0, loads 0, $voice" ||
    { echo "$mode: the scene did not end with retTgsExp 0 and \"$voice\": $(tr -d '\r' <"$game/SCENE.TXT" 2>/dev/null)"; status=1; }
  devices="$(tr -d '\r' <"$game/SYS_LOG.TXT" 2>/dev/null | sed -n '/^\[ DirectSound \]/,/^$/p' | grep -c '^<Device')"
  if [ -n "${SORAHANE_EMULATED_I386:-}" ] && [ "$devices" != 0 ]; then
    echo "$mode: DirectSound is off, yet the log lists $devices sound devices"; status=1
  fi
  # Both named effects were made (their words are not 0) and the opening transition's last frame
  # was drawn on the back buffer (0).
  grep -Eq "^EFFECTS: quake [1-9][0-9]*, sp_fade [1-9][0-9]*, transition 0, hidden transition 0 ended after [1-9][0-9]* frames" "$game/EFFECTS.TXT" 2>/dev/null ||
    { echo "$mode: the quake or sp_fade was not made, the transition not drawn, or the hidden screen's transition did not end: $(tr -d '\r' <"$game/EFFECTS.TXT" 2>/dev/null)"; status=1; }
  grep -q "Initialize Done" "$game/SYS_LOG.TXT" 2>/dev/null || { echo "$mode: the log does not end the start-up"; status=1; }
  [ "$status" = 0 ] && echo "$mode: the scene was answered and the game ended, log and settings written"
done
exit "$status"
