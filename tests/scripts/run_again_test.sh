#!/bin/bash
# The runs again after an emulator death (scripts/env.sh, sorahane_run_again_after_emulator_death,
# and the test programs' runner cmake/wine-run.sh), on stand-ins for Wine and for the programs:
# under the emulation a second and a third death run again, each in a new Wine session, until a try
# ends by itself; the tries stop at their number and when the entry's time could not hold another;
# a plain failure, and any failure natively, runs once. The set-up's registry writes likewise.
#   tests/scripts/run_again_test.sh <source root> <scratch folder>
set -u
ROOT="$1"
. "$ROOT/tests/scripts/checks.sh"
SCRATCH="$(scratch_folder "$2")" || exit 2
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH/bin" "$SCRATCH/prefix"
# Wine and its server: a session's start (cmd /c exit) is counted; a test program named
# fake_tests.exe plays the part $SCRATCH/part gives it, try by try.
cat >"$SCRATCH/bin/wine" <<'EOF'
#!/bin/bash
case "$1" in
  cmd) echo session >>"$SCRATCH/sessions"; exit 0 ;;
  reg)
    # A registry write of the set-up plays the part $SCRATCH/part gives it, call by call: "stop<n>"
    # waits for good with no processor time used, "die<n>" ends as the emulator ends a process.
    echo "$*" >>"$SCRATCH/writes"
    call=$(wc -l <"$SCRATCH/writes")
    case " $(cat "$SCRATCH/part") " in
      *" stop$call "*) exec sleep 600 ;;
      *" die$call "*) exit 139 ;;
      *" fail "*) exit 1 ;;
    esac
    exit 0 ;;
  *fake_tests.exe)
    # As Wine does, a command line past a Windows one's 32,767 characters starts nothing.
    line="$*"
    [ "${#line}" -le 32767 ] || exit 1
    shift
    echo "$*" >>"$SCRATCH/runs"
    try=$(wc -l <"$SCRATCH/runs")
    filter=""
    for arg in "$@"; do
      case "$arg" in
        --gtest_filter=*) filter="${arg#--gtest_filter=}" ;;
        --gtest_flagfile=Z:*)
          flags="${arg#--gtest_flagfile=Z:}"
          filter="$(sed -n 's/^--gtest_filter=//p' "${flags//\\//}")" ;;
      esac
    done
    echo "$filter" >>"$SCRATCH/filters"
    # Suite.First passes; Suite.Second is where the emulator strikes on the tries the part names.
    # With "many" in the part, 700 tests of long names pass before them until a filter leaves
    # them out: the filter of the tests done is then longer than a command line holds.
    case " $(cat "$SCRATCH/part") " in *" many "*)
      case "$filter" in
        *-*Many.*) ;;
        *) for i in $(seq 700); do
             printf '[ RUN      ] Many.ATestWhoseNameRunsToFiftyCharactersOrSo%04d\n[       OK ] Many.ATestWhoseNameRunsToFiftyCharactersOrSo%04d (1 ms)\n' "$i" "$i"
           done ;;
      esac ;;
    esac
    case " $(cat "$SCRATCH/part") " in
      *" die$try "*)
        case "$filter" in *-*Suite.First*) ;; *) printf '[ RUN      ] Suite.First\n[       OK ] Suite.First (1 ms)\n' ;; esac
        printf '[ RUN      ] Suite.Second\nqemu: uncaught target signal 11 (Segmentation fault) - core dumped\n'
        exit 139 ;;
      *" zero$try "*)
        # Ends with 0 inside a test, before the summary: not the program's own end.
        case "$filter" in *-*Suite.First*) ;; *) printf '[ RUN      ] Suite.First\n[       OK ] Suite.First (1 ms)\n' ;; esac
        printf '[ RUN      ] Suite.Second\n'
        exit 0 ;;
      *" crash "*)
        printf '[ RUN      ] Suite.First\n[       OK ] Suite.First (1 ms)\n[ RUN      ] Suite.Second\n'
        exit 5 ;;
      *" fail "*)
        printf '[ RUN      ] Suite.First\n[       OK ] Suite.First (1 ms)\n[ RUN      ] Suite.Second\n'
        printf 'x.cpp:1: Failure\n[  FAILED  ] Suite.Second (1 ms)\n'
        printf '[==========] 2 tests from 1 test suite ran. (2 ms total)\n[  PASSED  ] 1 test.\n[  FAILED  ] 1 test, listed below:\n'
        exit 1 ;;
    esac
    n=0
    case "$filter" in *-*Suite.First*) ;; *) printf '[ RUN      ] Suite.First\n[       OK ] Suite.First (1 ms)\n'; n=$((n + 1)) ;; esac
    printf '[ RUN      ] Suite.Second\n'
    # With "child" in the part, Suite.Second starts the program again as its child and stops it
    # at its deadline, as the soak's tests do: the child's test never ends.
    case " $(cat "$SCRATCH/part") " in *" child "*)
      printf '[ RUN      ] DISABLED_Child.Plays\n' ;;
    esac
    printf '[       OK ] Suite.Second (1 ms)\n'
    n=$((n + 1))
    printf '[==========] %s tests from 1 test suite ran. (2 ms total)\n[  PASSED  ] %s tests.\n' "$n" "$n"
    exit 0 ;;
esac
exit 0
EOF
printf '#!/bin/bash\n[ "$1" != -k ] || echo ended >>"$SCRATCH/ended"\nexit 0\n' >"$SCRATCH/bin/wineserver"
chmod +x "$SCRATCH/bin/wine" "$SCRATCH/bin/wineserver"
export PATH="$SCRATCH/bin:$PATH" SCRATCH
export WINEPREFIX="$SCRATCH/prefix" BUILD_DIR="$SCRATCH"
unset SORAHANE_ENTRY_START SORAHANE_ENTRY_LIMIT SORAHANE_DEATH_TRIES SORAHANE_TRY_START SORAHANE_LONGEST_TRY
. "$ROOT/scripts/env.sh"

count() { [ -f "$1" ] && wc -l <"$1" || echo 0; }

# A program's run as the test scripts loop it: <deaths> tries end as the emulator ends them (its
# line, then the code the shell gives; with LOOP_SILENT set, no line), then one ends with <last>;
# LOOP_CODES are the program's answers for a lost Wine host. Prints the tries, the sessions made,
# and the code of the last try.
loop_with() {
  local deaths="$1" death_code="$2" last="$3" try=0 code log="$SCRATCH/run.log"
  rm -f "$SCRATCH/sessions" "$log".try*
  (
    SORAHANE_LONGEST_TRY=0
    while :; do
      try=$((try + 1))
      sorahane_try_began
      if [ "$try" -le "$deaths" ]; then
        if [ -n "${LOOP_SILENT:-}" ]; then
          : >"$log"
        elif [ -n "${LOOP_LINE:-}" ]; then
          echo "$LOOP_LINE" >"$log"
        else
          echo "qemu: uncaught target signal 11 (Segmentation fault) - core dumped" >"$log"
        fi
        code="$death_code"
      else
        echo "a run of its own" >"$log"
        code="$last"
      fi
      sorahane_run_again_after_emulator_death "$code" "$try" "$log" "the stand-in" "${LOOP_CODES:-}" >/dev/null &&
        continue
      break
    done
    echo "$try $(count "$SCRATCH/sessions") $code"
  )
}

: >"$SORAHANE_WINE_SESSION_LOG"
export SORAHANE_EMULATED_I386=1
# Each case: what it shows, the tries, sessions and code expected (joined by underscores), the
# deaths before the last try, the code the shell gave them and the last try's code.
check_loop() { check "$1" "$2" "$(loop_with "$3" "$4" "$5" | tr ' ' _)"; }
check_loop "one death, then a run of its own" 2_1_0 1 11 0
check_loop "a second and a third death run again" 4_3_0 3 139 0
check_loop "a death the shell gives as 124 (a stopped run's time-out)" 3_2_0 2 124 0
check_loop "a plain failure runs once" 1_0_1 0 1 1
check_loop "a failure with no sign after two deaths stands" 3_2_1 2 139 1
check_loop "a program that always dies stops at the tries given" 5_4_139 9 139 0
# The entry's time: with 100 s of a 120 s limit gone, no other try fits.
SORAHANE_ENTRY_START=$(($(date +%s) - 100)) SORAHANE_ENTRY_LIMIT=120 \
  check_loop "no try past the entry's time" 1_0_139 3 139 0
SORAHANE_ENTRY_START=$(date +%s) SORAHANE_ENTRY_LIMIT=1200 \
  check_loop "a try within the entry's time" 2_1_0 1 139 0
# Natively nothing runs twice, whatever the output says.
SORAHANE_EMULATED_I386="" check_loop "natively a death line runs once" 1_0_139 3 139 0
# A game test's line for a window its session could not make runs it again; a failure without it
# does not.
LOOP_LINE="== under the emulation the game's window was not made (start-up 11)" \
  check_loop "a game test's window not made runs again" 2_1_0 1 1 0
LOOP_LINE="== under the emulation the session listed no display mode" \
  check_loop "a full-screen test's empty mode list runs again" 2_1_0 1 1 0
LOOP_LINE="== under the emulation the soak's child ended without a word twice in a session" \
  check_loop "the soak's child ended twice without a word runs again" 2_1_0 1 1 0
# The game's answer that its window was not made, with nothing printed: under the emulation the
# desktop host the emulator ended; given as such, it runs again; not given, or natively, once; and
# a game that always answers it fails at the tries given.
LOOP_SILENT=1 LOOP_CODES="$SORAHANE_GAME_HOST_LOST" \
  check_loop "the game's lost-host answer runs again" 2_1_0 1 "$SORAHANE_GAME_HOST_LOST" 0
LOOP_SILENT=1 check_loop "the same answer, not given as a lost host, runs once" 1_0_11 1 11 0
LOOP_SILENT=1 LOOP_CODES="$SORAHANE_GAME_HOST_LOST" SORAHANE_EMULATED_I386="" \
  check_loop "natively the lost-host answer runs once" 1_0_11 1 11 0
LOOP_SILENT=1 LOOP_CODES="$SORAHANE_GAME_HOST_LOST" \
  check_loop "a game that always answers it stops at the tries given" 5_4_11 9 11 0
LOOP_SILENT=1 LOOP_CODES="$SORAHANE_GAME_HOST_LOST" \
  check_loop "another failure of the game stands" 2_1_5 1 11 5

# The test programs' runner. A run given a filter runs again within it, less what passed.
runner_with() {  # <part> ... : prints the runs made, the sessions made and the runner's code
  echo "$*" >"$SCRATCH/part"
  rm -f "$SCRATCH/runs" "$SCRATCH/filters" "$SCRATCH/sessions"
  ( SORAHANE_WINE_ALONE=1 "$ROOT/cmake/wine-run.sh" "$SCRATCH/fake_tests.exe" --gtest_color=no \
      --gtest_filter='Suite.*' >"$SCRATCH/runner.log" 2>&1
    code=$?
    echo "$(count "$SCRATCH/runs")_$(count "$SCRATCH/sessions")_$code" )
}
check "runner: a second and a third death run what is left again" 4_3_0 "$(runner_with die1 die2 die3)"
if ! grep -q -- "^Suite.\*-.*Suite.First" "$SCRATCH/filters"; then
  echo "FAILED: runner: the runs again leave out the test that passed"; failed=1
fi
check "runner: a run again after 700 tests passed hands its filter over in a file" 2_1_0 \
  "$(runner_with many die1)"
check "runner: a run again whose test stopped its child at a deadline passes" 2_1_0 \
  "$(runner_with die1 child)"
check "runner: a run that ended with 0 before its summary runs what is left again" 2_1_0 \
  "$(runner_with zero1)"
check "runner: a program that always ends with 0 before its summary fails at the tries given" 5_4_1 \
  "$(runner_with zero1 zero2 zero3 zero4 zero5 zero6)"
check "runner: a plain failure runs once" 1_0_1 "$(runner_with fail)"
check "runner: a crash with no sign of the emulator runs once" 1_0_1 "$(runner_with crash)"
check "runner: a program that always dies stops at the tries given" 5_4_1 \
  "$(runner_with die1 die2 die3 die4 die5 die6)"
check "runner: natively a death runs once" 1_0_139 "$(SORAHANE_EMULATED_I386="" runner_with die1)"

# The set-up's registry writes: one that stops or dies inside the emulator is made again after
# its session is ended; one that fails by itself is made once.
setting_with() {  # <part> ... : prints the writes made, the sessions ended and the write's code
  echo "$*" >"$SCRATCH/part"
  rm -f "$SCRATCH/writes" "$SCRATCH/ended"
  ( SORAHANE_SETTING_STOP_LIMIT=1 SORAHANE_STOP_LOOK=0.2 sorahane_wine_setting reg add 'HKCU\Software\Test' /v Value /d 1 /f \
      2>"$SCRATCH/setting.log"
    code=$?
    echo "$(count "$SCRATCH/writes")_$(count "$SCRATCH/ended")_$code" )
}
check "setting: a write that stopped inside the emulator is made again" 2_1_0 "$(setting_with stop1)"
check "setting: a second death is made again too" 3_2_0 "$(setting_with die1 stop2)"
check "setting: a write that fails by itself is made once" 1_0_1 "$(setting_with fail)"
check "setting: three stopped writes end the tries" 3_3_1 "$(setting_with stop1 stop2 stop3)"
check "setting: natively a failure is made once" 1_0_139 "$(SORAHANE_EMULATED_I386="" setting_with die1)"

# An entry whose filter names only what the emulation leaves out is skipped there before its Wine
# is made; any other runs.
nothing_with() {  # <emulated or ""> <arguments...>: "skip" or "run"
  local emulated="$1"
  shift
  SORAHANE_EMULATED_I386="$emulated" sorahane_runs_nothing_emulated "$@" && echo skip || echo run
}
runner="$ROOT/cmake/wine-run.sh"
check "nothing: whole suites left out" skip \
  "$(nothing_with 1 "$runner" x_tests.exe --gtest_color=no '--gtest_filter=DirectDrawFullScreen.*:TextureFullScreen.*')"
check "nothing: a test left out by name" skip \
  "$(nothing_with 1 "$runner" x_tests.exe '--gtest_filter=Thread.RestartsFromSeveralThreadsAtOnce-Other.*')"
check "nothing: one suite more runs" run \
  "$(nothing_with 1 "$runner" x_tests.exe '--gtest_filter=DirectDrawFullScreen.*:DirectDrawWindowed.*')"
check "nothing: a suite that only begins like a left-out one runs" run \
  "$(nothing_with 1 "$runner" x_tests.exe '--gtest_filter=DirectDrawFullScreen*')"
check "nothing: a filter that only leaves out runs" run \
  "$(nothing_with 1 "$runner" x_tests.exe '--gtest_filter=-DirectDrawFullScreen.*')"
check "nothing: no filter runs" run "$(nothing_with 1 "$runner" x_tests.exe --gtest_color=no)"
check "nothing: natively it runs" run \
  "$(nothing_with "" "$runner" x_tests.exe '--gtest_filter=DirectDrawFullScreen.*')"
check "nothing: another command runs" run \
  "$(nothing_with 1 /bin/run_sample_game.sh '--gtest_filter=DirectDrawFullScreen.*')"

[ "$failed" = 0 ] && echo "every case passed"
exit "$failed"
