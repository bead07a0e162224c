#!/bin/bash
# Ends what a test entry started once the entry's runner has gone, however it went: ended at its
# time limit, ended by hand, or at its own end. CTest ends an entry at its limit with SIGKILL to the
# runner and to the processes it finds below it by their parent, but a program that Wine starts
# (the soak's child, a game, Tunewell) is left without a parent as it starts, and Wine's server
# and hosts leave theirs on purpose: none of those is found, and the soak's child of an entry ended
# so once ran on for 73 minutes. Every process of the entry carries its mark in its environment
# (SORAHANE_ENTRY_MARK, which Wine hands on to the processes a program starts); this process is
# no child of the runner (started with setsid -f, scripts/env.sh sorahane_guard_entry), so CTest's
# end does not find it, and a terminal's Ctrl-C, which goes to the runner's process group, does
# not reach it.
# With "shared", the entry's programs run in the Wine prefix of the whole run (this process's
# WINEPREFIX), whose server and hosts (the programs of C:\windows) stay: they serve the other
# entries' programs too, whichever entry's program started them. In a prefix of the entry's own
# every marked process goes, its server with it.
# Given the CTest that started the runner, the runner is ended once that CTest has gone: CTest
# ended by hand (SIGTERM) ends none of its entries, and they ran on without it, Wine and all.
#   entry-guard.sh <runner pid> <runner start time> <mark> <shared or ""> [<ctest pid> <its start time>]
set -u
runner="$1"
since="$2"
mark="SORAHANE_ENTRY_MARK=$3"
shared="${4:-}"
parent="${5:-}"
parent_since="${6:-}"
prefix="${WINEPREFIX:+WINEPREFIX=$WINEPREFIX}"
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$ROOT/scripts/env.sh"

# True while process <pid> that started at <time> lives: the same process (its start time, so
# that a process id used again is not taken for it) and not a zombie.
lives() {  # <pid> <time>
  local fields
  sorahane_proc_fields "$1" fields || return 1
  [ "${fields[0]}" != Z ] && [ "${fields[19]}" = "$2" ]
}

# True for a Wine server or host of the shared prefix.
shared_host() {
  local proc="$1" line
  [ -n "$shared" ] || return 1
  [ "$(grep -asz '^WINEPREFIX=' "$proc/environ" | tr -d '\0')" = "$prefix" ] || return 1
  line="$(tr '\0' ' ' <"$proc/cmdline" 2>/dev/null)"
  shopt -s nocasematch
  case "$line" in
    *wineserver* | *:\\windows\\*) return 0 ;;
  esac
  return 1
}

# The entry's processes still running, a process id a line.
entry_processes() {
  local proc
  for proc in $(sorahane_procs_of "$mark"); do
    [ "${proc#/proc/}" != $$ ] || continue
    shared_host "$proc" || echo "${proc#/proc/}"
  done
}

while lives "$runner" "$since"; do
  if [ -n "$parent" ] && ! lives "$parent" "$parent_since"; then
    # Its CTest has gone: the runner is asked to end (its exit trap stops its Wine and display),
    # then, after five seconds, killed.
    kill -TERM "$runner" 2>/dev/null
    for _ in $(seq 25); do
      lives "$runner" "$since" || break
      sleep 0.2
    done
    lives "$runner" "$since" && kill -KILL "$runner" 2>/dev/null
    break
  fi
  sleep 1
done
# Asked to end first (a script's exit trap stops its Wine and display, a Wine server saves its
# registry), then, after five seconds, killed, until none is left: a script ended part way may
# have started another process meanwhile.
left="$(entry_processes)"
[ -n "$left" ] || exit 0
# shellcheck disable=SC2086
kill -TERM $left 2>/dev/null
for _ in $(seq 25); do
  left="$(entry_processes)"
  [ -n "$left" ] || exit 0
  sleep 0.2
done
for _ in $(seq 50); do
  # shellcheck disable=SC2086
  kill -KILL $left 2>/dev/null
  sleep 0.2
  left="$(entry_processes)"
  [ -n "$left" ] || exit 0
done
exit 1
