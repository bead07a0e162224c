#!/bin/bash
# Runs a test program under Wine. Wine's helper processes (wineserver, services, the desktop
# explorer) outlive the program and would keep CTest's output pipes open, so the program's
# output goes through a file that only this script holds.
#
# Under qemu's i386 emulation (SORAHANE_EMULATED_I386=1, see scripts/env.sh) a Wine process
# sometimes dies inside the emulator between tests or while it exits. There a GoogleTest
# program whose run ends without its summary is not trusted as a whole: what it did not finish
# runs again in a new Wine session, and so do the tests that failed in a run where the emulator's
# signs show, until a run ends without a death, as long as the entry's tries and time allow
# (sorahane_run_again_after_emulator_death's rules, scripts/env.sh); a run given a filter, as the
# entries of a program's serial suites and of the rest are, runs again within its filter. The
# program passes only when every test has passed or been skipped in some run; a test that failed
# where no death shows fails the program at once.
#
# The output is shown as it comes (followed from the file), so that a run that CTest ends at its
# time limit still shows which test it was in. The follower looks for the program's end five times
# a second: every run (and every run again) waited for it, half a second on average at one look a
# second.
run_once() {
  local out
  out="$(mktemp)"
  # The run's processes, the program's children among them (Wine hands a process's environment to
  # the processes it starts), carry the run's mark.
  local mark="$$.${RANDOM}.$(date +%s%N)"
  SORAHANE_RUN_MARK="$mark" wine "$@" >"$out" 2>&1 </dev/null &
  local pid=$!
  tail -n +1 -s 0.2 -f --pid="$pid" "$out" &
  local follower=$!
  local watcher=""
  if [ "${SORAHANE_EMULATED_I386:-}" = 1 ]; then
    watch_for_stop "$pid" "$mark" "$out" &
    watcher=$!
  fi
  wait "$pid"
  local rc=$?
  if [ -n "$watcher" ]; then
    kill "$watcher" 2>/dev/null
    wait "$watcher" 2>/dev/null
  fi
  wait "$follower"
  LAST_OUTPUT="$(tr -d '\r' <"$out")"
  rm -f "$out"
  return $rc
}

# What runs again after a death or a stop runs in a new session: the death may have taken a host
# of the session with it (or the stop came from one), and every later program of that session
# would then die or wait in turn (a run of f8db570f saw framework_tests die in every process of
# its runs again, suite by suite, until the entry's limit). An entry with a Wine of its own makes its
# session again; one that shares the run's Wine, whose other programs still run, moves to a Wine
# of its own (build/wineprefix-again-<program>, copied, on the same display; stopped as this
# script exits).
new_session() {
  echo "== in a new Wine session"
  if [ -n "${SORAHANE_WINE_ALONE:-}" ] || [ -n "${SORAHANE_AGAIN_SESSION:-}" ]; then
    sorahane_wine_session new >/dev/null
  else
    SORAHANE_AGAIN_SESSION=1
    sorahane_start_wine "again-$(basename "$program" .exe)" >/dev/null
  fi
}

# Under the emulation a Wine process can stop for good without dying (scripts/env.sh,
# sorahane_end_when_stopped): a run whose processes used under a second of processor time in
# SORAHANE_STOP_LIMIT seconds (120) has stopped, and is ended, as a death inside the emulator is,
# instead of waiting out the entry's time limit. Emulated, every test keeps its processes busy, and
# none waits as long as a minute with nothing to run.
STOPPED_MARK="== stopped inside the emulator:"
watch_for_stop() {
  local pid="$1" mark="$2" out="$3" limit="${SORAHANE_STOP_LIMIT:-120}"
  sorahane_end_when_stopped "$pid" "SORAHANE_RUN_MARK=$mark" "$limit" "$out" \
    "$STOPPED_MARK the program's processes used under a second of processor time in $limit s; ended"
}

finished_tests() {  # names of the tests that ended (passed, skipped or failed) in an output
  printf '%s\n' "$1" | sed -n -E 's/^\[ +(OK|SKIPPED|FAILED) +\] ([A-Za-z0-9_/.]+) \(.*/\2/p;
                                    s/^\[ +SKIPPED +\] ([A-Za-z0-9_/.]+)$/\1/p' | sort -u
}

failed_tests() {
  printf '%s\n' "$1" | sed -n -E 's/^\[ +FAILED +\] ([A-Za-z0-9_/.]+) \(.*/\1/p'
}

# The tests an output shows started and never ended, one a line. A test that starts this program
# again as its child (the soak) puts the child's summary in the same output, so a summary alone
# does not show that the run's own tests all ended. A child's own test (a disabled one, which only
# a child runs) is its parent test's to judge: one that a test stops at its deadline never ends.
unfinished_tests() {
  comm -23 <(printf '%s\n' "$1" | sed -n -E 's/^\[ RUN +\] ([A-Za-z0-9_/.]+)$/\1/p' | grep -v '^DISABLED_' | sort) \
           <(printf '%s\n' "$1" | sed -n -E 's/^\[ +(OK|SKIPPED|FAILED) +\] ([A-Za-z0-9_/.]+)( \(.*)?$/\2/p' | sort)
}

# True when an output holds the whole run's summary, every test it started ended and none failed.
passed_whole_run() {
  printf '%s\n' "$1" | grep -q '^\[==========\] [0-9]* tests\? from .* ran\.' &&
    printf '%s\n' "$1" | grep -q '^\[  PASSED  \]' && [ -z "$(failed_tests "$1")" ] &&
    [ -z "$(unfinished_tests "$1")" ]
}

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$ROOT/scripts/env.sh"
# Started by CTest itself, this script is the entry's runner: what the program starts, and what
# Wine starts for it, is ended once the script has gone (cmake/entry-guard.sh); the run's shared
# Wine server and hosts stay. Within an entry of a Wine of its own (cmake/wine-alone.sh) that
# entry's runner sees to it.
if [ -n "${SORAHANE_WINE_ALONE:-}" ]; then
  sorahane_guard_entry
else
  sorahane_guard_entry shared
fi
# Under the emulation: the watch for a stopped run, and an entry with a Wine of its own
# (cmake/wine-alone.sh) can have its session made again.
if [ "${SORAHANE_EMULATED_I386:-}" = 1 ]; then
  sorahane_entry_began
fi
program="$1"
case "$program" in
  *_tests.exe) ;;
  *) run_once "$@"; exit $? ;;
esac
if [ "${SORAHANE_EMULATED_I386:-}" != 1 ]; then
  run_once "$@"
  rc=$?
  # Wine's server ends with SIGKILL (137) a process that has not gone soon after its last
  # thread. On a loaded machine a program that used Direct3D (Mesa's OpenGL below Wine's) is
  # sometimes that slow to end, after its summary: the summary stands. A crash at exit still
  # fails, with its own code.
  if [ $rc = 137 ] && passed_whole_run "$LAST_OUTPUT"; then
    echo "== Wine killed the program after its summary, as it ended; every test had passed"
    exit 0
  fi
  exit $rc
fi

# Tests that cannot run under the emulator stay out, also of a subset the caller chose.
chosen=""
excluded="$(sed -e '/^#/d' -e '/^$/d' "$(dirname "$0")/../tests/emulation_excluded_tests.txt" | paste -sd:)"
args=()
for arg in "$@"; do
  case "$arg" in
    --gtest_filter=*)
      chosen=1
      filter="${arg#--gtest_filter=}"
      if [ -n "$excluded" ]; then
        case "$filter" in
          *-*) filter="$filter:$excluded" ;;
          *) filter="$filter-$excluded" ;;
        esac
      fi
      arg="--gtest_filter=$filter"
      ;;
  esac
  args+=("$arg")
done
set -- "${args[@]}"
if [ -z "$chosen" ] && [ -n "$excluded" ]; then
  set -- "$@" "--gtest_filter=-$excluded"
fi
# The run's filter in its two parts: the tests it names (all when none) and those it leaves out.
filter="-$excluded"
for arg in "$@"; do
  case "$arg" in --gtest_filter=*) filter="${arg#--gtest_filter=}" ;; esac
done
positive="${filter%%-*}"
positive="${positive:-*}"
case "$filter" in *-*) negative="${filter#*-}" ;; *) negative="" ;; esac

# The run's filter less the tests listed in $1 (a name a line).
filter_less() {
  local finished leave
  finished="$(printf '%s\n' "$1" | grep . | paste -sd:)"
  leave="$negative${negative:+${finished:+:}}$finished"
  printf '%s' "$positive${leave:+-$leave}"
}

# A run again hands its filter over in a flag file: the tests already done, one a name, make a
# filter far longer than the 32,767 characters of a Windows command line, past which Wine starts
# nothing at all (it ends with 1 and no output, which reads as a plain failure). Wine's drive Z:
# is the root of the host's files.
run_again_within() {  # <filter>
  local flags code=0
  flags="$(mktemp "${TMPDIR:-/tmp}/sorahane-filter.XXXXXX")"
  printf -- '--gtest_filter=%s\n' "$1" >"$flags"
  run_once "$program" --gtest_color=no "--gtest_flagfile=Z:${flags//\//\\}" >/dev/null || code=$?
  rm -f "$flags"
  return "$code"
}

# Each run: what ended in it joins the tests done; a test that failed where the emulator's signs
# show runs again, one that failed where none shows fails the program. Another run takes what is
# left, in a new session, until a run ends with its summary and nothing left, or the entry has no
# room for another try.
status=0
done_list=""
try=0
while :; do
  try=$((try + 1))
  sorahane_try_began
  if [ "$try" = 1 ]; then
    run_once "$@"
  else
    run_again_within "$(filter_less "$done_list")"
  fi
  rc=$?
  out="$LAST_OUTPUT"
  whole=""
  if printf '%s\n' "$out" | grep -q '^\[==========\] [0-9]* tests\? from .* ran\.' &&
    [ -z "$(unfinished_tests "$out")" ]; then
    whole=1
  fi
  [ "$try" = 1 ] && [ $rc = 0 ] && [ -n "$whole" ] && exit 0
  # The emulator's signs (scripts/env.sh): its lines, a stop's time-out or an end by a signal.
  death=""
  sorahane_death_shown "$rc" <(printf '%s\n' "$out") && death=1
  # A test program ends with 0 only after its summary: a run that ended with 0 before it did not
  # end by itself. Under the emulation that is the emulator's doing (a run of d288bbd7 met it in a
  # new session after its server had crashed), and what the run left runs again; it never passes.
  if [ $rc = 0 ] && [ -z "$whole" ]; then
    echo "== try $try ended with 0 before its summary: not by the program's own end"
    death=1
  fi
  failed="$(failed_tests "$out")"
  if [ -n "$failed" ] && [ -z "$death" ]; then
    status=1
    [ "$try" = 1 ] || printf '%s\n' "$failed" | sed 's/^/FAILED: /'
  fi
  # What ended counts as done, less what failed where a death shows: that runs again.
  ended="$(finished_tests "$out")"
  [ -z "$death" ] || ended="$(comm -23 <(printf '%s\n' "$ended" | grep . | sort) <(printf '%s\n' "$failed" | grep . | sort))"
  done_list="$(printf '%s\n%s\n' "$done_list" "$ended" | grep . | sort -u)"
  [ "$try" = 1 ] || echo "== try $try: $(printf '%s\n' "$out" | grep -c '^\[       OK \]') passed"
  if [ -n "$whole" ] && { [ -z "$failed" ] || [ -z "$death" ]; }; then
    # A death after the summary changes nothing it says.
    [ $rc = 0 ] || [ "$status" = 1 ] || echo "== the program died after its summary, under the emulator; every test had passed"
    exit $status
  fi
  if [ -z "$whole" ] && [ -z "$death" ]; then
    echo "== try $try ended with $rc before its summary, with no sign of the emulator: a failure"
    # The output of a run again is not shown as it comes: its end is shown here.
    [ "$try" = 1 ] || printf '%s\n' "$out" | tail -n 30 | sed 's/^/  | /'
    exit 1
  fi
  left="$(printf '%s\n' "$(unfinished_tests "$out")" "$failed" | grep . | sort -u | paste -sd' ')"
  if [ -z "$whole" ]; then
    echo "== try $try died before its summary under the emulator${left:+, inside $left}"
  else
    echo "== try $try: failed where the emulator ended a Wine process: $left"
  fi
  sorahane_emulator_deaths <(printf '%s\n' "$out")
  if ! sorahane_room_for_another_try "$try"; then
    echo "== not run to its end: $(filter_less "$done_list")"
    exit 1
  fi
  new_session
done
