#!/bin/bash
# The author's tools (scripts/make-game, scripts/play, scripts/tunewell) on stand-ins for Wine and
# the programs: a mistake in a source ends make-game at once, named by the path as typed, even
# under the emulation with a death in the session's log, while a run the emulator ended is made
# again; a game plays on while make-game builds, each tool in a Wine session of its own, and a
# second game beside the first takes a copy of the prefix that goes as it ends; Tunewell starts
# without making its prefix again, and opens a folder whose path holds a space.
#   tests/scripts/author_tools_test.sh <source root> <scratch folder>
set -u
ROOT="$1"
. "$ROOT/tests/scripts/checks.sh"
SCRATCH="$(scratch_folder "$2")" || exit 2
rm -rf "$SCRATCH"
mkdir -p "$SCRATCH/bin" "$SCRATCH/build/bin"
# Wine, its server, its start and its path names. Every call is written to $SCRATCH/calls with its
# prefix. game_content.exe refuses a source holding "CrosTo" as the real one does (its message
# names the file as given, and it ends with 1); with "die" in $SCRATCH/part its first run ends as
# the emulator ends a process. SORAHANE.exe says it started through $SCRATCH/started (a pipe),
# then waits for a line on the pipe "go" in its game folder.
cat >"$SCRATCH/bin/wine" <<'EOF'
#!/bin/bash
echo "wine $WINEPREFIX $PWD $*" >>"$SCRATCH/calls"
unix() { local p="${1#Z:}"; printf '%s' "${p//\\//}"; }
case "$1" in
  cmd) [ -z "${SESSION_DEATH:-}" ] || echo "qemu: uncaught target signal 11 (Segmentation fault) - core dumped"
       exit 0 ;;
  reg)
    # Written into the prefix's registry as Wine writes it, so that a prefix once set up is not
    # set up again: [key with its backslashes doubled], then "value"="data".
    key="$3" file=user.reg
    case "$key" in HKLM\\*) file=system.reg ;; esac
    key="${key#*\\}"
    printf '[%s]\n"%s"="%s"\n' "${key//\\/\\\\}" "$5" "$9" >>"$WINEPREFIX/$file"
    exit 0 ;;
  regedit) exit 0 ;;
  *game_content.exe)
    shift
    echo "$*" >>"$SCRATCH/content_runs"
    if grep -qs die "$SCRATCH/part" && [ "$(wc -l <"$SCRATCH/content_runs")" = 1 ]; then exit 139; fi
    case "$1" in
      qpk) touch "$(unix "$2")" ;;
      scenario-pictures) mkdir -p "$(unix "$2")/SYS" && touch "$(unix "$2")/SYS/FRAME.ELG" ;;
      settings) touch "$(unix "$4")" ;;
      *)
        if grep -qs CrosTo "$(unix "$2")"; then echo "$2:2: unknown op CrosTo" >&2; exit 1; fi
        touch "$(unix "$3")" "$(unix "$3").LINES" ;;
    esac
    exit 0 ;;
  SORAHANE.exe)
    echo "$WINEPREFIX" >"$SCRATCH/started"
    read -r _ <"$PWD/go"
    exit 0 ;;
  Tunewell.exe | *Tunewell.exe) exit 0 ;;
esac
exit 0
EOF
cat >"$SCRATCH/bin/wineserver" <<'EOF'
#!/bin/bash
[ "$1" != -k ] || echo "$WINEPREFIX" >>"$SCRATCH/ended"
exit 0
EOF
cat >"$SCRATCH/bin/wineboot" <<'EOF'
#!/bin/bash
echo "wineboot $WINEPREFIX $*" >>"$SCRATCH/calls"
if [ "$1" = -i ]; then
  mkdir -p "$WINEPREFIX/drive_c/windows/system32"
  echo '"IPAPMincho"' >"$WINEPREFIX/user.reg"
  : >"$WINEPREFIX/system.reg"
fi
exit 0
EOF
# Windows names: -w a Unix path's; -s a Windows name's short form, its last folder's first six
# letters, upper-cased without spaces, then ~1, as Wine makes it.
cat >"$SCRATCH/bin/winepath" <<'EOF'
#!/bin/bash
case "$1" in
  -w) path="${2//\//\\}"; printf 'Z:%s\n' "$path" ;;
  -s) last="${2##*\\}"; last="${last// /}"; last="${last^^}"; printf '%s\n' "${2%\\*}\\${last:0:6}~1" ;;
  *) exit 1 ;;
esac
EOF
chmod +x "$SCRATCH"/bin/*
for program in game_content.exe SORAHANE.exe qmxgl.dll kqvorbis.dll Tunewell.exe; do
  echo "$program" >"$SCRATCH/build/bin/$program"
done
export PATH="$SCRATCH/bin:$PATH" SCRATCH DISPLAY=:99 XDG_CACHE_HOME="$SCRATCH/cache" BUILD_DIR="$SCRATCH/build"
unset WINEPREFIX SORAHANE_WINEPREFIX SORAHANE_ENTRY_START SORAHANE_ENTRY_LIMIT SORAHANE_DEATH_TRIES
cd "$SCRATCH" || exit 2

mkdir -p src "my game"
printf 'stop\nret\n' >src/MAIN.sob.txt
printf '*start\ntext\n' >src/START.tgs.txt
count() { [ -f "$1" ] && wc -l <"$1" | tr -d ' ' || echo 0; }

# A mistake in a source: one run of the tool, its message naming the file by the path typed, and
# make-game ends with 1; under the emulation too, where the session's start left an emulator's
# line in the session's log.
printf 'stop\n[CrosTo 1]\n' >src/START.tgs.txt
for emulated in "" 1; do
  rm -f content_runs
  code=0
  SORAHANE_EMULATED_I386="$emulated" SESSION_DEATH=1 "$ROOT/scripts/make-game" src game >make.log 2>&1 || code=$?
  what="a source's mistake${emulated:+ under the emulation}"
  check "$what: make-game's code" 1 "$code"
  check "$what: the tool's runs on that source" 1 "$(grep -c 'START.tgs.txt' content_runs)"
  check "$what: the message names the file as typed" 1 "$(grep -c '^src/START.tgs.txt:2: unknown op CrosTo$' make.log)"
done
printf '*start\ntext\n' >src/START.tgs.txt

# Under the emulation a run of the tool the emulator ended is made again, and the build goes on.
rm -f content_runs
echo die >part
code=0
SORAHANE_EMULATED_I386=1 "$ROOT/scripts/make-game" src game >make.log 2>&1 || code=$?
rm -f part
check "a run the emulator ended: make-game's code" 0 "$code"
check "a run the emulator ended: the tool's first run made again" 2 \
  "$(grep -c '^sob0 src/MAIN.sob.txt ' content_runs)"
check "the line maps are packed" 1 "$(grep -c 'START.TOB.LINES=' content_runs)"

# A game plays while make-game builds: each in its own prefix, and make-game's end leaves the
# game's Wine alone. A second game beside it takes a copy of the prefix, gone as it ends.
cp -r game game2
mkfifo started game/go game2/go
# Opened both ways, the pipe's opening never waits for the game: the reads below wait, each with
# one generous deadline.
exec 3<>started
: >ended
"$ROOT/scripts/play" game >play.log 2>&1 &
play=$!
read -r -t 120 -u 3 play_prefix || play_prefix="(the game never started)"
check "the game's prefix" "$XDG_CACHE_HOME/sorahane/wineprefix-play" "$play_prefix"
rm -f content_runs calls
code=0
"$ROOT/scripts/make-game" src game3 >make.log 2>&1 || code=$?
check "make-game while a game plays: its code" 0 "$code"
check "make-game while a game plays: the prefix of its tool runs" \
  "$XDG_CACHE_HOME/sorahane/wineprefix-make" "$(awk '/game_content.exe/ { print $2 }' calls | sort -u)"
check "make-game while a game plays: the game's Wine was not ended" 0 "$(grep -cxF "$play_prefix" ended)"
check "make-game while a game plays: the game runs on" yes "$(kill -0 "$play" 2>/dev/null && echo yes)"
"$ROOT/scripts/play" game2 >play2.log 2>&1 &
play2=$!
read -r -t 120 -u 3 second_prefix || second_prefix="(the second game never started)"
check "a second game's prefix is a copy of its own" "$play_prefix-$play2" "$second_prefix"
echo go >game2/go
wait "$play2"
check "the second game's copy goes as it ends" no "$([ -e "$second_prefix" ] && echo yes || echo no)"
check "the first game still runs" yes "$(kill -0 "$play" 2>/dev/null && echo yes)"
echo go >game/go
code=0
wait "$play" || code=$?
check "the game's code" 0 "$code"
check "the game's prefix stays for the next game" yes "$([ -f "$play_prefix/system.reg" ] && echo yes)"

# Tunewell: its prefix made once (a copy of another tool's), then used as it is; a folder whose
# path holds a space opened from inside it, and named by a switch without a space.
rm -f calls
"$ROOT/scripts/tunewell" "my game" >tunewell.log 2>&1
check "Tunewell's first start: no prefix made anew" 0 "$(grep -c '^wineboot .* -i' calls)"
"$ROOT/scripts/tunewell" "my game" >tunewell.log 2>&1
check "Tunewell runs in the folder, with no switch" "$SCRATCH/my game Tunewell.exe" \
  "$(awk -v p="$XDG_CACHE_HOME/sorahane/wineprefix-tunewell" '$2 == p && /Tunewell/ { $1 = ""; $2 = ""; print substr($0, 3) }' calls | tail -n 1)"
rm -f calls
"$ROOT/scripts/tunewell" /C "my game" >tunewell.log 2>&1
check "a switch names a folder with a space by a name without one" yes \
  "$(awk '/Tunewell.exe \/C/ { print $NF }' calls | grep -q '^/CZ:.*\\MYGAME~1\\$' && echo yes)"
exit "$failed"
