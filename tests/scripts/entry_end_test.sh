#!/bin/bash
# An entry's end ends everything it started (cmake/entry-guard.sh), on stand-ins for Wine, its
# server, its hosts and the display: a stand-in test program starts a child program and a host of
# its session as Wine starts them (without a parent, in a session of their own), then waits for
# good. Run by the test programs' runner (cmake/wine-run.sh) in the run's shared prefix and, inside
# an entry of a Wine of its own (cmake/wine-alone.sh), in the entry's own: once CTest ends such an
# entry at its time limit, or CTest itself is ended by hand (SIGTERM), or the runner is (SIGTERM,
# SIGHUP, or a terminal's SIGINT to its process group), or it ends by itself, no process it started runs on, but the shared
# prefix's server and host, and another entry's programs, do; an entry that ends by itself keeps
# its code.
#   tests/scripts/entry_end_test.sh <source root> <scratch folder>
set -u
ROOT="$1"
. "$ROOT/tests/scripts/checks.sh"
SCRATCH="$(scratch_folder "$2")" || exit 2
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH/bin" "$SCRATCH/wineprefix"
# Wine: spawner.exe starts its child program and, the first time in its prefix, the session's
# host, then waits for good; spawner_0.exe and spawner_1.exe end with 0 and 1 once they are
# started. Every stand-in process notes itself in its prefix's list (for the server's -k) and in
# its case's.
cat >"$SCRATCH/bin/wine" <<'EOF'
#!/bin/bash
note='echo "$$ $0" | tee -a "$WINEPREFIX/processes" >>"$SCRATCH/started.$ENTRY_END_CASE"'
case "$1" in
  *spawner*.exe)
    echo "$$ spawner.exe" | tee -a "$WINEPREFIX/processes" >>"$SCRATCH/started.$ENTRY_END_CASE"
    setsid -f bash -c "$note"'; exec -a "Z:\\build\\child.exe" sleep 3600' child.exe </dev/null >/dev/null 2>&1
    if mkdir "$WINEPREFIX/host" 2>/dev/null; then
      setsid -f bash -c "$note"'; exec -a "C:\\windows\\system32\\services.exe" sleep 3600' services.exe </dev/null >/dev/null 2>&1
    fi
    echo "[ RUN      ] Soak.Child"
    case "$1" in
      *_0.exe) exit 0 ;;
      *_1.exe) exit 1 ;;
    esac
    exec sleep 3600 ;;
esac
exit 0
EOF
# Its server: -p starts it once a prefix, as a process of its own; -k ends every Wine process of
# the prefix.
cat >"$SCRATCH/bin/wineserver" <<'EOF'
#!/bin/bash
case "$1" in
  -p)
    mkdir "$WINEPREFIX/server" 2>/dev/null &&
      setsid -f bash -c 'echo "$$ $0" | tee -a "$WINEPREFIX/processes" >>"$SCRATCH/started.$ENTRY_END_CASE"
                         exec -a wineserver sleep 3600' wineserver </dev/null >/dev/null 2>&1 ;;
  -k) [ -f "$WINEPREFIX/processes" ] && kill -KILL $(cut -d' ' -f1 "$WINEPREFIX/processes") 2>/dev/null ;;
esac
exit 0
EOF
# The display: names its number, then serves until it is ended.
printf '#!/bin/bash\necho 77 >&3\nexec sleep 3600\n' >"$SCRATCH/bin/Xvfb"
printf '#!/bin/bash\nexit 0\n' >"$SCRATCH/bin/xdotool"
chmod +x "$SCRATCH/bin/"*
for name in limit_alone term_alone int_alone ends_alone ctest_alone; do
  mkdir -p "$SCRATCH/wineprefix-$name/drive_c"
  : >"$SCRATCH/wineprefix-$name/system.reg"
  : >"$SCRATCH/wineprefix-$name/user.reg"
done
export PATH="$SCRATCH/bin:$PATH" SCRATCH
unset SORAHANE_ENTRY_MARK SORAHANE_EMULATED_I386 SORAHANE_WINE_ALONE SORAHANE_AGAIN_SESSION DISPLAY
. "$ROOT/scripts/env.sh"


# The processes of a case, a process id a line; a host of the shared prefix left out when asked.
case_processes() {  # <case> [hosts]
  local proc
  for proc in $(sorahane_procs_of "ENTRY_END_CASE=$1"); do
    [ "${2:-}" = hosts ] && grep -qsa 'services\.exe\|^wineserver' "$proc/cmdline" && continue
    echo "${proc#/proc/}"
  done
}
# Every process of the test: whatever a failed case left is ended as the test ends.
trap 'for c in $(grep -lsxzF "ENTRY_END_TEST=$SCRATCH" /proc/[0-9]*/environ); do c=${c#/proc/}; kill -KILL ${c%/environ} 2>/dev/null; done' EXIT
export ENTRY_END_TEST="$SCRATCH"

# Waits (two minutes at most) until the case's processes (less the shared hosts, when asked) are
# gone; prints those left.
wait_gone() {  # <case> [hosts]
  local left deadline=$(($(date +%s) + 120))
  while :; do
    left="$(case_processes "$@")"
    [ -z "$left" ] && return 0
    [ "$(date +%s)" -lt "$deadline" ] || break
    sleep 0.2
  done
  ps -o pid=,args= -p "$(echo $left | tr ' ' ,)"
  return 1
}
# Waits (two minutes at most) until the case's program has started its child.
wait_started() {  # <case>
  local deadline=$(($(date +%s) + 120))
  until grep -qs 'child\.exe' "$SCRATCH/started.$1"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}
shared_env() { echo "WINEPREFIX=$SCRATCH/wineprefix DISPLAY=:77"; }
# The run's shared Wine, as scripts/test starts it: its server, no entry's.
ENTRY_END_CASE=run WINEPREFIX="$SCRATCH/wineprefix" wineserver -p
alone_runner() {  # <case> <program>: the command line of an entry with a Wine of its own
  echo "$ROOT/cmake/wine-alone.sh" "$ROOT" "$SCRATCH" "$1" "$ROOT/cmake/wine-run.sh" "$SCRATCH/$2"
}

# A CTest of its own, in $SCRATCH/<name>, with two entries of the stand-in test program, each
# limited to <limit> seconds: <name>_alone with a Wine of its own and <name>_shared in the shared Wine.
ctest_project() {  # <name> <limit>
  mkdir -p "$SCRATCH/$1"
  cat >"$SCRATCH/$1/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.16)
project(entry_end NONE)
enable_testing()
add_test(NAME $1_alone COMMAND $(alone_runner "$1_alone" spawner.exe))
set_tests_properties($1_alone PROPERTIES TIMEOUT $2 ENVIRONMENT "ENTRY_END_CASE=$1_alone")
add_test(NAME $1_shared COMMAND $ROOT/cmake/wine-run.sh $SCRATCH/spawner.exe)
set_tests_properties($1_shared PROPERTIES TIMEOUT $2
                     ENVIRONMENT "ENTRY_END_CASE=$1_shared;WINEPREFIX=$SCRATCH/wineprefix;DISPLAY=:77")
EOF
  cmake -S "$SCRATCH/$1" -B "$SCRATCH/$1/build" >"$SCRATCH/$1.log" 2>&1
}

# CTest ends an entry at its time limit: it kills the runner and what it finds below it by parent.
ctest_project limit 10
(cd "$SCRATCH/limit/build" && ctest -j 2 >>"$SCRATCH/limit.log" 2>&1)
check "CTest ended both entries at their limit" 2 "$(grep -c '\*\*\*Timeout' "$SCRATCH/limit.log")"
for name in limit_alone limit_shared; do
  grep -qs 'child\.exe' "$SCRATCH/started.$name" ||
    { echo "FAILED: $name: the stand-in had not started its child by the limit"; failed=1; }
done
wait_gone limit_alone
check "an entry of a Wine of its own ended at its limit leaves nothing running" 0 $?
wait_gone limit_shared hosts
check "an entry of the shared Wine ended at its limit leaves nothing running but the shared hosts" 0 $?

# CTest itself ended by hand (SIGTERM) ends none of its entries: their runners, without a parent,
# are ended as CTest goes, and all they started with them.
ctest_project ctest 600
(cd "$SCRATCH/ctest/build" && exec ctest -j 2 >>"$SCRATCH/ctest.log" 2>&1) &
ctest_pid=$!
for name in ctest_alone ctest_shared; do
  wait_started "$name" || { echo "FAILED: $name: the stand-in did not start its child"; failed=1; }
done
kill -TERM "$ctest_pid"
{ wait "$ctest_pid"; } 2>/dev/null
wait_gone ctest_alone
check "CTest ended by hand leaves nothing of an entry of a Wine of its own running" 0 $?
wait_gone ctest_shared hosts
check "nor of an entry of the shared Wine, but the shared hosts" 0 $?

# Ended by hand: the runner alone is sent SIGTERM or SIGHUP, or its process group SIGINT, as a
# terminal's Ctrl-C does (job control gives each runner a group of its own, where SIGINT is not
# ignored as in a script's background commands).
set -m
by_hand() {  # <case> <signal> <group|runner> <command...>
  local name="$1" signal="$2" whom="$3" runner
  shift 3
  env ENTRY_END_CASE="$name" "$@" >"$SCRATCH/$name.log" 2>&1 &
  runner=$!
  if ! wait_started "$name"; then
    echo "FAILED: $name: the stand-in did not start its child"; failed=1
  fi
  if [ "$whom" = group ]; then kill "-$signal" -- "-$runner"; else kill "-$signal" "$runner"; fi
  { wait "$runner"; } 2>/dev/null
}
by_hand term_alone TERM runner $(alone_runner term_alone spawner.exe)
wait_gone term_alone
check "SIGTERM to the runner of a Wine of its own leaves nothing running" 0 $?
by_hand int_alone INT group $(alone_runner int_alone spawner.exe)
wait_gone int_alone
check "Ctrl-C to the runner of a Wine of its own leaves nothing running" 0 $?

# Another entry of the shared Wine runs on beside one ended by hand, until it is ended in turn.
env ENTRY_END_CASE=beside $(shared_env) "$ROOT/cmake/wine-run.sh" "$SCRATCH/spawner.exe" >"$SCRATCH/beside.log" 2>&1 &
beside=$!
wait_started beside || { echo "FAILED: beside: the stand-in did not start its child"; failed=1; }
by_hand hup_shared HUP runner $(shared_env) "$ROOT/cmake/wine-run.sh" "$SCRATCH/spawner.exe"
wait_gone hup_shared hosts
check "SIGHUP to the runner of the shared Wine leaves nothing running but the shared hosts" 0 $?
check "the other entry's program and child run on" "2 of 2" \
  "$(n=0; for pid in $(cut -d' ' -f1 "$SCRATCH/started.beside"); do kill -0 "$pid" 2>/dev/null && n=$((n + 1)); done
     echo "$n of $(wc -l <"$SCRATCH/started.beside")")"
kill -TERM "$beside"
{ wait "$beside"; } 2>/dev/null
wait_gone beside hosts
check "SIGTERM to the other entry's runner ends its program and child" 0 $?
set +m

# Ending by itself: the code stands, and what the program left running goes.
ENTRY_END_CASE=ends_alone $(alone_runner ends_alone spawner_1.exe) >"$SCRATCH/ends_alone.log" 2>&1
check "an entry of a Wine of its own that failed keeps its code" 1 $?
wait_gone ends_alone
check "and leaves nothing running" 0 $?
for code in 0 1; do
  env ENTRY_END_CASE="ends_shared_$code" $(shared_env) "$ROOT/cmake/wine-run.sh" "$SCRATCH/spawner_$code.exe" \
    >"$SCRATCH/ends_shared_$code.log" 2>&1
  check "an entry of the shared Wine that ended with $code keeps its code" "$code" $?
  wait_gone "ends_shared_$code" hosts
  check "and leaves nothing running but the shared hosts" 0 $?
done

# The shared prefix's server and its host, which the first entry's program started, serve on.
check "the shared Wine's server and host are left" "services.exe wineserver" \
  "$(while read -r pid name; do
       grep -qsaF "$name" "/proc/$pid/cmdline" && echo "$name"
     done <"$SCRATCH/wineprefix/processes" | sort | paste -sd' ')"

[ "$failed" = 0 ] && echo "every case passed"
exit "$failed"
