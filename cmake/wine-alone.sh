#!/bin/bash
# Runs a test entry with a Wine of its own: its own prefix (build/wineprefix-<name>, copied from
# the run's prefix the first time) and its own Xvfb display. Entries that need the window in
# front (real key presses, clicks and pictures taken from the display) or that change the
# display's mode can then run beside every other entry: no other program's window takes their
# front or covers them, and the end of their Wine stops no other entry's programs.
#   wine-alone.sh <source dir> <build dir> <name> <command> [arguments...]
set -u
ROOT="$1"
BUILD_DIR="$2"
name="$3"
shift 3
. "$ROOT/scripts/env.sh"
sorahane_entry_began
# Everything the entry starts from here, its display and its Wine among them, is ended once this
# script has gone, however it went (cmake/entry-guard.sh).
sorahane_guard_entry

# Under the emulation an entry whose tests are all left out there is skipped (77) before its Wine
# and display are made (the full-screen suites' entry took 135 s of a two-core run so).
if sorahane_runs_nothing_emulated "$@"; then
  echo "== every test of $name is left out under the emulation (tests/emulation_excluded_tests.txt): skipped"
  exit 77
fi

unset DISPLAY
# The test programs' runner runs them in the session made here. The sample game's scripts make a
# new session before their first game (or, full screen, are skipped under the emulation): one made
# here would go unused.
case "$1" in
  */wine-run.sh) sorahane_start_wine "$name" >/dev/null ;;
  *) SORAHANE_SESSION_LATER=1 sorahane_start_wine "$name" >/dev/null ;;
esac
# The runner (cmake/wine-run.sh) may make the entry's session again.
export SORAHANE_WINE_ALONE=1 BUILD_DIR
# CTest may end an entry at its time limit with a signal: the command, its Wine and its display
# go with it (the exit trap of env.sh stops the last two).
"$@" &
command=$!
trap 'kill "$command" 2>/dev/null; exit 143' TERM INT
wait "$command"
