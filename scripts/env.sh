# Shared set-up of scripts/test and scripts/bench: packages, build, and a Wine of the project's own.
# Sourced, not run.

BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
SORAHANE_PACKAGES_I386="wine32:i386 libgl1-mesa-dri:i386 libgl1:i386 libglx-mesa0:i386"
SORAHANE_PACKAGES="g++-mingw-w64-i686 cmake ninja-build googletest wine xvfb locales \
fonts-ipafont-gothic fonts-ipafont-mincho imagemagick libstb-dev vorbis-tools sox xdotool twm \
clang-14 python3-clang-14"

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

sorahane_setup_packages() {
  local missing=""
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
    missing="update"
  fi
  local p
  for p in $SORAHANE_PACKAGES $SORAHANE_PACKAGES_I386; do
    dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
  done
  if [ -n "$missing" ]; then
    echo "== installing:$missing"
    as_root apt-get update -qq
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends \
      $SORAHANE_PACKAGES $SORAHANE_PACKAGES_I386 >/dev/null
  fi
  if ! locale -a 2>/dev/null | grep -qi '^ja_JP.utf8$'; then
    echo "== generating ja_JP.UTF-8"
    as_root sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
    as_root locale-gen >/dev/null
  fi
}

# Wine's 32-bit half is a 32-bit Linux program. Some virtual machines run 64-bit user code only
# (executing a 32-bit ELF fails with "Exec format error"): there, 32-bit programs go through
# qemu's user-mode i386 emulation, registered with the kernel's binfmt_misc. Slower, same results.
sorahane_enable_i386() {
  if /usr/lib/wine/wineserver32 --version >/dev/null 2>&1; then
    if [ "${SORAHANE_EMULATE_I386:-}" = 1 ]; then sorahane_emulate_i386 "$@"; fi
  else
    echo "== this machine runs no 32-bit Linux programs: running them through qemu-i386"
    if ! dpkg -s qemu-user-static >/dev/null 2>&1; then
      DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends \
        qemu-user-static >/dev/null || true
    fi
    local misc=/proc/sys/fs/binfmt_misc
    [ -e "$misc/register" ] || as_root mount -t binfmt_misc binfmt_misc "$misc" || true
    local head='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'
    local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
    local kind
    for kind in 02 03; do   # executables and position-independent executables
      [ -e "$misc/sorahane-i386-$kind" ] && continue
      echo ":sorahane-i386-$kind:M::$head\x$kind\x00\x03\x00:$mask:/usr/bin/qemu-i386-static:F" |
        as_root tee "$misc/register" >/dev/null || true
    done
    /usr/lib/wine/wineserver32 --version >/dev/null 2>&1 ||
      echo "== warning: 32-bit programs still do not run here; the tests will fail" >&2
  fi
  # Emulated, the test programs run several times slower: give them time, and spare Wine the
  # address-space probing that qemu makes slow (see tools/qemu_wine/mmap_noreplace.c). The limit
  # is three times the longest entry's time on two emulating cores (about 800 s), so that a
  # machine twice as busy still passes; a run that stopped inside the emulator is ended long
  # before it by the watch for stops (sorahane_end_when_stopped), which only ends a run that
  # makes no progress.
  if grep -qs 'qemu-i386' /proc/sys/fs/binfmt_misc/*; then
    export SORAHANE_TEST_TIMEOUT="${SORAHANE_TEST_TIMEOUT:-2400}"
    # Tests that run several threads at once read this: see tests/support/emulation.h.
    export SORAHANE_EMULATED_I386=1
    # Mesa's software renderer, under Wine's Direct3D and DirectDraw, starts a thread a core for
    # every GL context and hands each draw to them; in the emulator those threads and their hand-offs
    # cost more than the drawing: a Direct3D test took half as long again with them. It draws the
    # same pixels on the calling thread.
    export LP_NUM_THREADS="${LP_NUM_THREADS:-0}"
    # It fits its generated code to the processor the emulator reports, whose 256-bit AVX
    # instructions the emulator runs far slower than the 128-bit SSE ones: a frame of a 640 x 480
    # game presented through DirectDraw took about 260 ms with them and 65 ms without (natively
    # 2 ms). Same pixels, four at a time instead of eight.
    export LP_NATIVE_VECTOR_WIDTH="${LP_NATIVE_VECTOR_WIDTH:-128}"
    sorahane_qemu_preload
  fi
}

# SORAHANE_EMULATE_I386=1: the 32-bit programs run through qemu-i386 even where the machine runs
# them natively, so that the emulated path can be tried on any machine. The kernel asks
# binfmt_misc's entries before its own ELF loader, so an entry for 32-bit ELF files that names
# qemu takes every 32-bit program started while it exists. The entries are this run's own (named
# with its process id, so that runs side by side do not remove each other's) and go again when
# the script exits; entries of runs that ended without their exit trap are removed here. The
# machine's own entries (sorahane-i386-*, which an emulated machine needs) are never touched.
# Where 32-bit code is emulated already this changes nothing.
# Where the kernel gives a user namespace a binfmt_misc of its own (Linux 6.7 and later), the
# script instead starts again inside such a namespace (with the arguments it was given) and
# registers its entries there: they take only that run's programs, and the machine's other
# 32-bit programs, another run's tests among them, run natively beside it. Two cores that
# emulate, as CI may have: SORAHANE_EMULATE_I386=1 taskset -c 0,1 scripts/test
SORAHANE_EMULATION_ENTRIES=""
sorahane_emulate_i386() {
  local misc=/proc/sys/fs/binfmt_misc entry
  if [ -n "${SORAHANE_EMULATION_NAMESPACE:-}" ]; then
    mount -t binfmt_misc binfmt_misc "$misc" && sorahane_register_qemu sorahane-namespace
    [ -n "$SORAHANE_EMULATION_ENTRIES" ] ||
      echo "== warning: SORAHANE_EMULATE_I386=1, but the emulation could not be registered" >&2
    return 0
  fi
  for entry in "$misc"/*; do
    case "${entry##*/}" in register | status | sorahane-emulate-*) continue ;; esac
    if grep -qsx enabled "$entry" && grep -qs 'qemu-i386' "$entry"; then
      echo "== SORAHANE_EMULATE_I386=1: 32-bit programs run through qemu-i386 here already"
      return 0
    fi
  done
  if ! dpkg -s qemu-user-static >/dev/null 2>&1; then
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends \
      qemu-user-static >/dev/null || true
  fi
  if unshare --user --map-root-user --mount \
       sh -c "mount -t binfmt_misc binfmt_misc $misc" >/dev/null 2>&1; then
    echo "== SORAHANE_EMULATE_I386=1: 32-bit programs run through qemu-i386 in this run's own namespace"
    export SORAHANE_EMULATION_NAMESPACE=1
    exec unshare --user --map-root-user --mount "$0" "$@"
  fi
  [ -e "$misc/register" ] || as_root mount -t binfmt_misc binfmt_misc "$misc" || true
  local pid
  for entry in "$misc"/sorahane-emulate-*; do
    [ -e "$entry" ] || continue
    pid="${entry##*/sorahane-emulate-}"
    pid="${pid%-0[23]}"
    if ! kill -0 "$pid" 2>/dev/null; then echo -1 | as_root tee "$entry" >/dev/null 2>&1 || true; fi
  done
  sorahane_register_qemu "sorahane-emulate-$$"
  trap sorahane_exit EXIT
  if [ -z "$SORAHANE_EMULATION_ENTRIES" ]; then
    echo "== warning: SORAHANE_EMULATE_I386=1, but the emulation could not be registered" >&2
  else
    echo "== SORAHANE_EMULATE_I386=1: 32-bit programs run through qemu-i386 until this script ends"
  fi
}

# Registers qemu-i386 for 32-bit executables and position-independent executables as the
# entries <name>-02 and <name>-03, and adds them to SORAHANE_EMULATION_ENTRIES.
sorahane_register_qemu() {
  local misc=/proc/sys/fs/binfmt_misc kind name
  local head='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  for kind in 02 03; do
    name="$1-$kind"
    if [ ! -e "$misc/$name" ]; then
      echo ":$name:M::$head\x$kind\x00\x03\x00:$mask:/usr/bin/qemu-i386-static:F" |
        as_root tee "$misc/register" >/dev/null || true
    fi
    if [ -e "$misc/$name" ]; then
      SORAHANE_EMULATION_ENTRIES="$SORAHANE_EMULATION_ENTRIES $misc/$name"
    fi
  done
}

# Removes what sorahane_emulate_i386 registered: only this run's own entries.
sorahane_end_emulation() {
  local entry
  for entry in $SORAHANE_EMULATION_ENTRIES; do
    if [ -e "$entry" ]; then echo -1 | as_root tee "$entry" >/dev/null 2>&1 || true; fi
  done
  SORAHANE_EMULATION_ENTRIES=""
}

# Builds the emulation helper for both word sizes and preloads it: a 32-bit process finds the
# 32-bit build on LD_LIBRARY_PATH, a 64-bit one skips it (wrong class) and finds the empty one.
sorahane_qemu_preload() {
  local src="$ROOT/tools/qemu_wine/mmap_noreplace.c"
  local dir="$BUILD_DIR/qemu-preload"
  local lib=libsorahane_mmap.so
  if [ ! -f "$dir/i386/$lib" ] || [ "$src" -nt "$dir/i386/$lib" ]; then
    mkdir -p "$dir/i386" "$dir/x86_64"
    gcc -m32 -O2 -fPIC -shared -nostdlib "$src" -o "$dir/i386/$lib" -Wl,--no-as-needed \
      /usr/lib/i386-linux-gnu/libc.so.6 /usr/lib/i386-linux-gnu/libgcc_s.so.1 &&
      gcc -O2 -fPIC -shared -nostdlib "$src" -o "$dir/x86_64/$lib" ||
      { echo "== warning: the emulation helper did not build; Wine starts slowly" >&2; return 0; }
  fi
  export LD_LIBRARY_PATH="$dir/i386:$dir/x86_64${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
  export LD_PRELOAD="$lib${LD_PRELOAD:+ $LD_PRELOAD}"
}

# scripts/test, scripts/demo and scripts/bench may run side by side on one clone: the build is
# theirs in turn (one at a time under a lock of the build folder), the rest each does alone.
sorahane_configure_build() {
  local gen=()
  if command -v ninja >/dev/null; then gen=(-G Ninja); fi
  mkdir -p "$BUILD_DIR"
  (
    flock 9
    if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
      cmake -S "$ROOT" -B "$BUILD_DIR" "${gen[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    cmake --build "$BUILD_DIR" -j "${BUILD_JOBS:-$(nproc)}"
  ) 9>"$BUILD_DIR/.build.lock"
}

# The /proc folders of the processes whose environment holds <entry> (NAME=value). One grep
# reads every process's environment: a grep started for each process, every few seconds for each
# watched entry, cost more processor time than the entries it watched.
sorahane_procs_of() {
  local file
  for file in $(grep -lsxzF -- "$1" /proc/[0-9]*/environ 2>/dev/null); do
    echo "${file%/environ}"
  done
}

# Processor time (clock ticks) used so far by the processes whose environment holds <entry>
# (NAME=value).
sorahane_ticks_of() {
  local proc sum=0 stat fields
  for proc in $(sorahane_procs_of "$1"); do
    # utime and stime: the 14th and 15th fields, counted after the command's name in brackets.
    # (A process that ended since it was found reads as none.)
    read -r stat 2>/dev/null <"$proc/stat" || continue
    read -r -a fields <<<"${stat##*) }"
    sum=$((sum + ${fields[11]:-0} + ${fields[12]:-0}))
  done
  echo "$sum"
}

# Under qemu's i386 emulation a Wine process can stop for good without dying: a host of Wine's
# that the emulator stopped (its desktop, its device host, a set-up program) leaves every process
# that waits on it waiting on the server, using no processor time at all, where every process
# the tests and the set-up start keeps busy. While <pid> runs, watches the processes whose
# environment holds <entry> (NAME=value, handed on by Wine to the processes a program starts);
# once they have used under a second of processor time in <limit> seconds, adds <line> to <file>
# (when given), ends them and answers 0; answers 1 when <pid> ended first. It looks every
# SORAHANE_STOP_LOOK seconds (5).
sorahane_end_when_stopped() {
  local pid="$1" entry="$2" limit="$3" file="${4:-}" line="${5:-}" since ticks last busy proc
  last="$(sorahane_ticks_of "$entry")"
  since="$(date +%s)"
  while kill -0 "$pid" 2>/dev/null; do
    sleep "${SORAHANE_STOP_LOOK:-5}"
    ticks="$(sorahane_ticks_of "$entry")"
    busy=$((ticks - last))
    # Less than before when a process ended: that is a change too.
    if [ "$busy" -ge "$(getconf CLK_TCK)" ] || [ "$busy" -lt 0 ]; then
      last="$ticks"
      since="$(date +%s)"
    elif [ $(($(date +%s) - since)) -ge "$limit" ]; then
      [ -z "$file" ] || echo "$line" >>"$file"
      for proc in $(sorahane_procs_of "$entry"); do kill -KILL "${proc#/proc/}" 2>/dev/null || true; done
      return 0
    fi
  done
  return 1
}

# Runs <command> with a bound of <limit> seconds; under the emulation it is also ended once its
# processes (marked by <name>) used under a second of processor time in <stop limit> seconds
# (above). Answers the command's code: 124 past its bound, 137 ended by the watch.
#   sorahane_run_watched <limit> <stop limit> <name> <command...>
sorahane_run_watched() {
  local limit="$1" stop="$2" mark="SORAHANE_RUN_MARK=$3.$$.$RANDOM" run watch code=0
  shift 3
  if [ -z "${SORAHANE_EMULATED_I386:-}" ]; then
    timeout -k 10 "$limit" "$@" >/dev/null 2>&1 </dev/null || code=$?
    return "$code"
  fi
  env "$mark" timeout -k 10 "$limit" "$@" >/dev/null 2>&1 </dev/null &
  run=$!
  sorahane_end_when_stopped "$run" "$mark" "$stop" &
  watch=$!
  wait "$run" || code=$?
  kill "$watch" 2>/dev/null
  wait "$watch" 2>/dev/null
  return "$code"
}

# Makes the Wine prefix. Each step has a bound: under qemu's i386 emulation one of Wine's set-up
# programs (rundll32 running setupapi's InstallHinfSection) has been seen to run for 21 minutes
# and more, and wineboot waits on it. A creation that passes its bound or leaves no registry is
# thrown away, its processes ended, and made once more; natively one try, with a bound that only
# a stuck creation reaches. SORAHANE_PREFIX_TIME_LIMIT (seconds) sets the bound of wineboot -i.
sorahane_create_prefix() {
  local try code tries=1 limit=300
  # Under the emulation a prefix is made in about a minute, or its start stops for good (a Wine
  # process the emulator left in a breakpoint): a bound of four minutes, and two more tries.
  if [ -n "${SORAHANE_EMULATED_I386:-}" ]; then tries=3 limit=240; fi
  limit="${SORAHANE_PREFIX_TIME_LIMIT:-$limit}"
  for try in $(seq "$tries"); do
    echo "== creating the Wine prefix"
    # A creation the emulator stopped uses no processor time (above): ended after a minute and a
    # half of that, as one past its bound is (137).
    code=0
    sorahane_run_watched "$limit" 90 prefix wineboot -i || code=$?
    # The desktop and device processes may stay up: end the session, then the server saves the
    # new registry as it stops.
    timeout -k 10 120 wineboot -e >/dev/null 2>&1 || true
    timeout 300 wineserver -w || wineserver -k || true
    # A creation cut off by its bound may still have saved a registry, of a half-made prefix.
    { [ "$code" != 124 ] && [ "$code" != 137 ] && [ -f "$WINEPREFIX/system.reg" ]; } && return 0
    wineserver -k >/dev/null 2>&1 || true
    timeout 60 wineserver -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    [ "$try" = "$tries" ] ||
      echo "== the Wine prefix was not made (wineboot -i ended with $code; 124 or 137: its bound of ${limit} s); made again"
  done
  echo "== warning: the Wine prefix could not be made; the tests will fail" >&2
}

# The set-up's registry writes (a reg add, a regedit of a file). Under the emulation such a write
# can wait for good on a host of its session that the emulator stopped: a regedit was seen
# waiting over nine minutes on a wineboot that waited on a stopped service host, none of them
# using any processor time, and a reg add five minutes. A write whose processes used under a
# second of processor time in SORAHANE_SETTING_STOP_LIMIT seconds (90), or that passes four
# minutes, or that the emulator ended (a code of 128 and above), is ended with every process of
# its prefix and made again in a new session, three tries at most: a write cut off would leave the
# run without its setting. A write that ends by itself with a failure is not made again. Natively
# one try, with no bound.
sorahane_wine_setting() {
  if [ -z "${SORAHANE_EMULATED_I386:-}" ]; then
    wine "$@" >/dev/null 2>&1 </dev/null
    return
  fi
  local try code
  for try in 1 2 3; do
    code=0
    sorahane_run_watched 240 "${SORAHANE_SETTING_STOP_LIMIT:-90}" setting wine "$@" || code=$?
    # 124 and 137: its bound or the watch ended it; 128 and above, the emulator's death.
    [ "$code" = 124 ] || [ "$code" -ge 128 ] || return "$code"
    echo "== the set-up's wine $1 stopped or died inside the emulator (try $try ended with $code); its session ended" >&2
    wineserver -k >/dev/null 2>&1
    timeout 60 wineserver -w >/dev/null 2>&1
  done
  echo "== warning: the set-up's wine $* did not end in three tries: the tests will miss its setting" >&2
  return 1
}

# A copy of another prefix of this build folder, or of the folder the prefix lies in (the tools'
# prefixes, sorahane_tool_prefix), when one is whole (its registry saved): making a prefix takes
# minutes under the emulation, a copy a second. The copy holds no path of its own
# place (drive C: is a link relative to the prefix); the settings below are applied to it as to
# any prefix. The system folder's half a gigabyte of libraries, which Wine only reads, is linked,
# not copied.
sorahane_copy_prefix() {
  local other new="$WINEPREFIX.new" system=drive_c/windows/system32
  for other in "$BUILD_DIR"/wineprefix "$BUILD_DIR"/wineprefix-* "${WINEPREFIX%/*}"/wineprefix "${WINEPREFIX%/*}"/wineprefix-*; do
    # A copy still being made is no prefix yet.
    [ "${other%.new}" = "$other" ] || continue
    [ "$other" != "$WINEPREFIX" ] && [ -f "$other/system.reg" ] && [ -f "$other/user.reg" ] &&
      [ -d "$other/$system" ] || continue
    echo "== the Wine prefix ${WINEPREFIX##*/} copied from ${other##*/}"
    rm -rf "$new"
    if mkdir -p "$new" && tar -C "$other" --exclude="./$system" -cf - . | tar -C "$new" -xpf - &&
       cp -al "$other/$system" "$new/${system%/*}/" && mv "$new" "$WINEPREFIX"; then
      return 0
    fi
    rm -rf "$new"
  done
  return 1
}

# A Wine prefix, display, locale and sound set-up of our own; stopped again when the script exits.
# Each script that runs Wine names its own prefix (scripts/test none: build/wineprefix), so
# that a run's end, which stops every Wine process of its prefix, stops no other run's programs.
sorahane_start_wine() {
  local name="${1:-}"
  # SORAHANE_WINEPREFIX: a prefix elsewhere (the tools' own, sorahane_tool_prefix).
  export WINEPREFIX="${SORAHANE_WINEPREFIX:-$BUILD_DIR/wineprefix${name:+-$name}}"
  SORAHANE_WINE_SESSION_LOG="$(sorahane_session_log)"
  export WINEARCH=win32
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
  export TZ=UTC
  export ALSA_CONFIG_PATH="$ROOT/scripts/asound.conf"
  if [ -z "${DISPLAY:-}" ]; then
    # Xvfb takes the first free display itself and names it once it accepts clients: runs that
    # start side by side (the test entries each start one) never pick the same number.
    # A display that does not answer a client would fail every window of the run's programs: one
    # that does not is started again, twice at the most.
    local number i try
    number="$(mktemp)"
    for try in 1 2 3; do
      : >"$number"
      # Room for the sample game's 1024 x 576 game area with Wine's window frame and menu around it.
      Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
      SORAHANE_XVFB_PID=$!
      for i in $(seq 600); do
        { [ -s "$number" ] || ! kill -0 "$SORAHANE_XVFB_PID" 2>/dev/null; } && break
        sleep 0.05
      done
      export DISPLAY=":$(head -n 1 "$number")"
      if [ -s "$number" ] && timeout 30 xdotool getdisplaygeometry >/dev/null 2>&1; then break; fi
      echo "== the display $DISPLAY did not answer (Xvfb start $try)" >&2
      kill "$SORAHANE_XVFB_PID" 2>/dev/null || true
      wait "$SORAHANE_XVFB_PID" 2>/dev/null || true
    done
    rm -f "$number"
  fi
  SORAHANE_WINE_STARTED=1
  trap sorahane_exit EXIT
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    sorahane_copy_prefix || sorahane_create_prefix
  fi
  # Scripts name the Japanese system faces; Wine alone would give all of them one fixed-pitch
  # face. Applied until the prefix's saved registry holds the last of the replacements.
  if ! grep -q '"IPAPMincho"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$ROOT/scripts/font_replacements.reg"; } \
      >"$WINEPREFIX/drive_c/font_replacements.reg"
    sorahane_wine_setting regedit /S 'C:\font_replacements.reg' || true
  fi
  sorahane_virtual_desktop
  sorahane_unmanaged_windows
  sorahane_no_crash_debugger
  # SORAHANE_SESSION_LATER=1: the caller makes its session itself, when it needs one. Under the
  # emulation a session's start costs 15-30 s of the run's cores.
  if [ -z "${SORAHANE_SESSION_LATER:-}" ] || [ -z "${SORAHANE_EMULATED_I386:-}" ]; then
    sorahane_wine_session
  fi
}

# The full-screen test programs and the full-screen copy of the game run in a Wine virtual
# desktop of 1280x1024 (a desktop of the X screen's own size would offer one mode only), where
# display modes can change. Added to new and existing prefixes alike.
SORAHANE_DESKTOP_PROGRAMS="graphics_fullscreen_tests.exe game_fullscreen_tests.exe sorahane_fullscreen.exe"
sorahane_virtual_desktop() {
  local program
  if ! grep -q '"SorahaneFullScreen"="1280x1024"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    sorahane_wine_setting reg add 'HKCU\Software\Wine\Explorer\Desktops' /v SorahaneFullScreen /t REG_SZ \
      /d 1280x1024 /f || true
  fi
  for program in $SORAHANE_DESKTOP_PROGRAMS; do
    grep -qF "[Software\\\\Wine\\\\AppDefaults\\\\$program\\\\Explorer]" "$WINEPREFIX/user.reg" 2>/dev/null &&
      continue
    sorahane_wine_setting reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\Explorer" /v Desktop /t REG_SZ \
      /d SorahaneFullScreen /f || true
  done
}

# Xvfb runs no window manager, yet Wine waits up to 2 s for one to withdraw every visible
# top-level window it hides or destroys ("wait_for_withdrawn_state ... wait timed out"). The
# programs listed here tell Wine's X11 driver that no window manager manages their windows, so
# nothing waits for it. Added to new and existing prefixes alike.
SORAHANE_UNMANAGED_PROGRAMS="game_tests.exe scenario_tests.exe framework_tests.exe configtool_tests.exe effects_tests.exe"
sorahane_unmanaged_windows() {
  local program
  for program in $SORAHANE_UNMANAGED_PROGRAMS; do
    grep -qF "[Software\\\\Wine\\\\AppDefaults\\\\$program\\\\X11 Driver]" "$WINEPREFIX/user.reg" 2>/dev/null &&
      continue
    sorahane_wine_setting reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\X11 Driver" /v Managed /t REG_SZ \
      /d N /f || true
  done
}

# A program that crashes ends at once with its exception code: Wine would otherwise start its
# debugger (winedbg --auto), which waits, and whatever waits for the program hangs until its own
# time-out. A debugger command that cannot be started makes Wine end the process; Auto keeps
# Wine from asking first in a message box. Applied to new and existing prefixes alike.
sorahane_no_crash_debugger() {
  local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
  if ! grep -A4 -F '[Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]' "$WINEPREFIX/system.reg" 2>/dev/null |
       grep -qx '"Debugger"="false"'; then
    sorahane_wine_setting reg add "$key" /v Debugger /t REG_SZ /d false /f || true
    sorahane_wine_setting reg add "$key" /v Auto /t REG_SZ /d 1 /f || true
  fi
}

# Each prefix of the build folder has its session log beside it (build/wine_session.log for the
# tests' build/wineprefix, build/wine_session-<name>.log for build/wineprefix-<name>); a prefix
# elsewhere (the tools', sorahane_tool_prefix) has <prefix>.session.log: a session's log never
# speaks of another prefix's deaths.
sorahane_session_log() {
  local prefix="${WINEPREFIX:-$BUILD_DIR/wineprefix}"
  case "$prefix" in
    "$BUILD_DIR"/wineprefix*) echo "$BUILD_DIR/wine_session${prefix#"$BUILD_DIR"/wineprefix}.log" ;;
    *) echo "$prefix.session.log" ;;
  esac
}

# scripts/make-game, scripts/play and scripts/tunewell each run Wine in a prefix of their own,
# ${XDG_CACHE_HOME:-~/.cache}/sorahane/wineprefix-<tool> (outside the build folder, so that a new
# build folder keeps them; the first is copied from any whole prefix there or in the build
# folder). A prefix has one Wine session (its wineserver), and a tool's end, which ends every Wine
# process of its prefix, then ends no other tool's programs: a game plays on while the next build
# runs, with Tunewell open. A second run of a tool while the first still runs takes a copy of its
# own, wineprefix-<tool>-<process id>, removed as it ends (sorahane_exit). Sets
# SORAHANE_WINEPREFIX for sorahane_start_wine.
sorahane_tool_prefix() {
  local home="${XDG_CACHE_HOME:-$HOME/.cache}/sorahane" prefix owner
  prefix="$home/wineprefix-$1"
  mkdir -p "$home"
  owner="$(cat "$prefix.owner" 2>/dev/null || true)"
  if [ -n "$owner" ] && [ "$owner" != "$$" ] && kill -0 "$owner" 2>/dev/null; then
    prefix="$prefix-$$"
    SORAHANE_PREFIX_TEMPORARY="$prefix"
  else
    echo "$$" >"$prefix.owner"
    SORAHANE_PREFIX_OWNED="$prefix.owner"
  fi
  export SORAHANE_WINEPREFIX="$prefix"
}
SORAHANE_WINE_SESSION_LOG="$(sorahane_session_log)"

# Under qemu's i386 emulation Wine's own processes sometimes die inside the emulator, most often
# a service or device host as a Wine session starts (at a thread's end, "Got unexpected trap -1",
# or a breakpoint exception in DbgBreakPoint, after which the process waits for good). A program
# that needs such a service then waits for ever, and so does every later one in that session.
# There the session's service processes are started by a console program, so that they write to
# a log of their own ($SORAHANE_WINE_SESSION_LOG), and a session whose start leaves a process in
# that breakpoint, one that lost its server, or one whose start never ends (below) is made again
# (three starts at most); a host that
# merely died as it started (the most common death, after which the programs run as they should)
# is left. With "new", every process of the prefix is ended first. Natively only the server is
# started.
# True once the session's start, wineboot, has ended (a minute at most). One that stays, waiting
# on an emulated process that will never answer, makes every program later started in the
# session wait five minutes for it before it runs.
sorahane_session_started() {
  local i pid left
  for i in $(seq 120); do
    left=""
    for pid in $(pgrep -f 'wineboot\.exe'); do
      grep -qsz "^WINEPREFIX=$WINEPREFIX\$" "/proc/$pid/environ" &&
        [ "$(awk '{ print $3 }' "/proc/$pid/stat" 2>/dev/null)" != Z ] && left=1
    done
    [ -z "$left" ] && return 0
    sleep 0.5
  done
  return 1
}

sorahane_wine_session() {
  local start code
  if [ -z "${SORAHANE_EMULATED_I386:-}" ]; then
    wineserver -p >/dev/null 2>&1 || true
    return 0
  fi
  for start in 1 2 3; do
    if [ "${1:-}" = new ] || [ "$start" != 1 ]; then
      wineserver -k >/dev/null 2>&1
      timeout 60 wineserver -w >/dev/null 2>&1
    fi
    wineserver -p >/dev/null 2>&1 || true
    (timeout -k 10 120 wine cmd /c exit) >"$SORAHANE_WINE_SESSION_LOG" 2>&1 </dev/null &
    code=0
    wait $! || code=$?
    if [ "$code" = 124 ] || [ "$code" = 137 ] || ! sorahane_session_started; then
      echo "== a new Wine session: its start (wineboot) did not end within its bound; made again"
      continue
    fi
    grep -aqE 'Unhandled exception 0x80000003|wine client error:' "$SORAHANE_WINE_SESSION_LOG" || return 0
    echo "== a new Wine session: one of its processes was left in a breakpoint as it started; made again"
  done
}

# The signs of such deaths in a program's output or in the session's log.
# The game tests' own line for a window the session could not make (tests/support/emulation.h)
# and the full-screen tests' for a session that lists no display mode
# (tests/graphics_fullscreen/virtual_desktop_test.cpp), and the soak's for a child that ended
# without a word twice in one session (tests/game/app/command_soak_test.cpp), are ones too.
SORAHANE_EMULATOR_DEATHS='qemu: uncaught target signal|Got unexpected trap|\*\*\* stack smashing detected|wine client error:|Unhandled exception 0x80000003|== under the emulation the game.s window was not made|== under the emulation the session listed no display mode|== under the emulation the soak.s child ended without a word twice'

# True when the emulation is on and the output or the session's log shows such a death.
sorahane_emulator_died() {
  [ -n "${SORAHANE_EMULATED_I386:-}" ] || return 1
  grep -aqE "$SORAHANE_EMULATOR_DEATHS" "$1" "$SORAHANE_WINE_SESSION_LOG" 2>/dev/null
}

# The lines that show them (five at most).
sorahane_emulator_deaths() {
  cat "$1" "$SORAHANE_WINE_SESSION_LOG" 2>/dev/null | tr -d '\r' | grep -aE "$SORAHANE_EMULATOR_DEATHS" |
    head -n 5 | sed 's/^/  /'
}

# Under the emulation a program that the emulator ended or stopped runs again, each time in a new
# Wine session, until a try ends without such a death: one death is as likely on the next try as
# on the first (about one session start in two meets one on two emulating cores), so a fixed
# second try still failed an entry now and then (the sample game's single-threaded run died on
# both of its tries). The tries are bounded twice: SORAHANE_DEATH_TRIES in all (5), and the
# entry's own time limit (SORAHANE_ENTRY_LIMIT seconds from SORAHANE_ENTRY_START, which the
# entry's runner sets as it starts), which must still hold one more try as long as the longest
# so far with a minute to spare. Natively nothing runs twice, and a failure with no death fails
# at once.
#
# A death is what the emulator shows: its lines in the output or the session's log
# (SORAHANE_EMULATOR_DEATHS), the time-out of a run that stopped inside it (124), or an end by a
# signal (128 and above: 137 a killed run, 139 a segmentation fault of the emulator itself), which
# a Windows program never ends with on its own (its own crash ends it with its exception's code).
SORAHANE_DEATH_TRIES="${SORAHANE_DEATH_TRIES:-5}"

# The start of the entry's time, once an entry (its runner: cmake/wine-alone.sh, cmake/wine-run.sh)
# begins; kept by the programs and scripts it starts.
sorahane_entry_began() {
  export SORAHANE_ENTRY_START="${SORAHANE_ENTRY_START:-$(date +%s)}"
}

# The fields of process <pid>'s /proc/<pid>/stat that follow its name, into the array named
# <array>: its state at 0, its parent at 1, its start time at 19. False when it has gone.
sorahane_proc_fields() {  # <pid> <array>
  local stat
  local -n into="$2"
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1
  read -r -a into <<<"${stat##*) }"
}

# An entry's runner (cmake/wine-alone.sh, or cmake/wine-run.sh started by CTest itself) marks every
# process the entry starts, from here on, with SORAHANE_ENTRY_MARK in its environment, and starts
# cmake/entry-guard.sh, which ends them all once the runner has gone: at the entry's time limit, by
# hand, or at its end. With "shared" the entry runs in the Wine prefix of the whole run
# (WINEPREFIX), whose server and hosts stay for the other entries. A runner that CTest started is
# ended, with the rest, once that CTest has gone: CTest ended by hand (SIGTERM) leaves its entries
# running without a parent. Within an entry already marked it does nothing.
sorahane_guard_entry() {
  [ -z "${SORAHANE_ENTRY_MARK:-}" ] || return 0
  local fields parent="" parent_since="" parent_fields
  sorahane_proc_fields $$ fields
  if [ "$(cat "/proc/${fields[1]}/comm" 2>/dev/null)" = ctest ] &&
    sorahane_proc_fields "${fields[1]}" parent_fields; then
    parent="${fields[1]}"
    parent_since="${parent_fields[19]}"
  fi
  export SORAHANE_ENTRY_MARK="$$.${fields[19]}.$RANDOM"
  env -u SORAHANE_ENTRY_MARK setsid -f "$ROOT/cmake/entry-guard.sh" "$$" "${fields[19]}" \
    "$SORAHANE_ENTRY_MARK" "${1:-}" $parent $parent_since </dev/null >/dev/null 2>&1
}

# True under the emulation when <command> [arguments...] is the test programs' runner given a
# filter that names only what tests/emulation_excluded_tests.txt leaves out there (a line of it
# each, such as a whole suite's "Suite.*"): it would run no test.
sorahane_runs_nothing_emulated() {
  local arg positive=""
  [ -n "${SORAHANE_EMULATED_I386:-}" ] && [ "${1##*/}" = wine-run.sh ] || return 1
  for arg in "$@"; do
    case "$arg" in --gtest_filter=*) positive="${arg#--gtest_filter=}"; positive="${positive%%-*}" ;; esac
  done
  [ -n "$positive" ] || return 1
  ! tr ':' '\n' <<<"$positive" |
    grep -vxFf <(sed -e '/^#/d' -e '/^$/d' "$ROOT/tests/emulation_excluded_tests.txt") | grep -q .
}

# Marks the start of a try, so that the next decision knows how long a try takes.
sorahane_try_began() {
  SORAHANE_TRY_START="$(date +%s)"
}

# True when a run that ended with <code> and wrote <log> died inside the emulator. [<codes>]: the
# program's own answers that say a Wine host it needed was not there, which under the emulation
# means the emulator ended it (the game's 11, its window not made: the desktop process Wine starts
# for a session's first window died as it started, printing nothing, in a run of the sample game).
# Natively they fail at once, as any failure does; a real fault of the program fails every try.
sorahane_death_shown() {
  local code="$1" log="$2" codes="${3:-}"
  [ -n "${SORAHANE_EMULATED_I386:-}" ] && [ "$code" != 0 ] || return 1
  case " $codes " in *" $code "*) return 0 ;; esac
  [ "$code" = 124 ] || [ "$code" -ge 128 ] || sorahane_emulator_died "$log"
}

# The game's answer when its window could not be made (its start-up's code for that).
SORAHANE_GAME_HOST_LOST=11

# True when the entry may take try <try> + 1: tries left, and time for one as long as the longest
# so far. Says why not otherwise.
sorahane_room_for_another_try() {
  local try="$1" now took left
  if [ "$try" -ge "$SORAHANE_DEATH_TRIES" ]; then
    echo "  no try is left: $try of $SORAHANE_DEATH_TRIES made"
    return 1
  fi
  now="$(date +%s)"
  took=$((now - ${SORAHANE_TRY_START:-$now}))
  [ "$took" -le "${SORAHANE_LONGEST_TRY:-0}" ] || SORAHANE_LONGEST_TRY="$took"
  [ -n "${SORAHANE_ENTRY_LIMIT:-}" ] || return 0
  left=$((SORAHANE_ENTRY_LIMIT - (now - ${SORAHANE_ENTRY_START:-$now})))
  if [ "$left" -lt $((SORAHANE_LONGEST_TRY + 60)) ]; then
    echo "  no time is left for another try: ${left} s of the entry's ${SORAHANE_ENTRY_LIMIT} s, a try taking up to ${SORAHANE_LONGEST_TRY} s"
    return 1
  fi
}

# After try <try> of <what> ended with <code>, its output in <log>: under the emulation, when the
# emulator ended or stopped a process (above; [<codes>] the program's answers for a lost host) and
# the entry has room for another try, says so with the lines that show it and the session's
# processes, keeps the output as <log>.try<try>, makes a new Wine session and answers true: run it
# again.
sorahane_run_again_after_emulator_death() {
  local code="$1" try="$2" log="$3" what="$4" codes="${5:-}"
  sorahane_death_shown "$code" "$log" "$codes" || return 1
  echo "$what: try $try ended with $code$(case $code in 124|137) echo ' (its time-out)';; esac; case " $codes " in *" $code "*) echo ', its answer when a Wine host it needs is not there';; esac), the emulator having ended or stopped a process"
  sorahane_emulator_deaths "$log"
  sorahane_room_for_another_try "$try" || return 1
  echo "  run again in a new Wine session; Wine's processes then:" $(ps -eo args | awk '/^[^ ]*qemu-i386/ { n = ($2 ~ /wineserver/) ? $2 : $3; sub(/.*[\\\/]/, "", n); print n }' |
    sort | uniq -c)
  cp "$log" "$log.try$try" 2>/dev/null
  sorahane_wine_session new
}

# For the program tests: makes the sample game (scripts/make_demo_game <game folder> [mode]), its
# output in <log>; under the emulation it is made again after a death, as a run is (above).
sorahane_make_demo_game() {
  local log="$1" try=0 code
  shift
  while :; do
    try=$((try + 1))
    sorahane_try_began
    "$ROOT/scripts/make_demo_game" "$@" >"$log" 2>&1 && return 0
    code=$?
    sorahane_run_again_after_emulator_death "$code" "$try" "$log" "making the game in $1" || return "$code"
  done
}

# The sample game holds each of its pictured phases while that phase's file is in the game folder
# (tools/demo_game/MAIN.sob.txt): the opening's, and the scene's run on after a quick load
# (HOLDLOAD). Made here, before the game starts, for the pictures below and scripts/demo_screens,
# which remove each once it is taken.
sorahane_hold_demo_phases() {
  local game="$1" hold
  for hold in HOLDWIPE HOLDSOB HOLDFADE HOLDQUAKE HOLDREST HOLDLOAD; do
    : >"$game/$hold.TXT" || return 1
  done
}

# The pictures of the sample game's opening (scripts/demo_screenshot), each taken while the game
# holds its phase (above): <out>/transition, the opening transition part way; <out>/sob, the SOB
# message window; <out>/effects/<sp_fade|quake|rest>, the named effects; <out> itself, the scene
# once it waits for its click. Each picture is taken again until its check in tests/game/app/
# passes. Fails when the game's window did not appear for a picture.
#   sorahane_demo_opening_shots <window title> <game process> <game folder> <out folder>
sorahane_demo_opening_shots() {
  local title="$1" process="$2" game="$3" out="$4" status=0 effect
  # Under the emulation the window may take longer than the minute the picture script waits.
  for _ in $(seq 600); do
    xdotool search --name "^${title}\$" >/dev/null 2>&1 && break
    kill -0 "$process" 2>/dev/null || break
    sleep 0.5
  done
  sorahane_demo_held_shot "$out/transition" HOLDWIPE check_transition_shot.sh || status=1
  sorahane_demo_held_shot "$out/sob" HOLDSOB check_sob_shot.sh || status=1
  sorahane_demo_held_shot "$out/effects/sp_fade" HOLDFADE check_effects_shot.sh sp_fade || status=1
  sorahane_demo_held_shot "$out/effects/quake" HOLDQUAKE check_effects_shot.sh quake || status=1
  sorahane_demo_held_shot "$out/effects/rest" HOLDREST check_effects_shot.sh rest || status=1
  sorahane_demo_held_shot "$out" "" check_demo_shot.sh || status=1
  return "$status"
}
# One of them, of the caller's title, process and game: <folder> <hold file's name or nothing>
# <check script> [its words...].
sorahane_demo_held_shot() {
  local folder="$1" hold="$2" check="$3"
  shift 3
  mkdir -p "$folder"
  rm -f "$folder/window.png" "$folder/screenshot.png"
  DEMO_SHOT_HOLD="${hold:+$game/$hold.TXT}" \
    "$ROOT/scripts/demo_screenshot" "$title" "$process" "$folder" "$ROOT/tests/game/app/$check" "$@"
}

# For the program tests: starts <program> in the game folder <game> in the background, its output
# added to <log>, and sets SORAHANE_GAME_PID to wait on. Natively it is ended after <bound>
# seconds (124). Under the emulation a game that stopped inside the emulator (its processes used
# under a second of processor time in SORAHANE_STOP_LIMIT seconds, 120; a game draws its frames
# all the time) is ended then (137), with a line saying so in <log>, and one still making progress
# has three times <bound>: on a busy machine a try used to be ended at its bound while it played
# on, and one that stopped waited for it.
#   sorahane_start_game <game> <bound> <log> <program>
sorahane_start_game() {
  local game="$1" bound="$2" log="$3" program="$4" mark limit="${SORAHANE_STOP_LIMIT:-120}"
  if [ -z "${SORAHANE_EMULATED_I386:-}" ]; then
    (cd "$game" && exec timeout -k 20 "$bound" wine "$program") >>"$log" 2>&1 &
    SORAHANE_GAME_PID=$!
    return 0
  fi
  mark="SORAHANE_RUN_MARK=game.$$.$RANDOM"
  (cd "$game" && exec env "$mark" timeout -k 20 $((bound * 3)) wine "$program") >>"$log" 2>&1 &
  SORAHANE_GAME_PID=$!
  sorahane_end_when_stopped "$SORAHANE_GAME_PID" "$mark" "$limit" "$log" \
    "== stopped inside the emulator: the game's processes used under a second of processor time in $limit s; ended" \
    >/dev/null 2>&1 &
}

# For the program tests: answers the game's click waits with a click a second
# (scripts/demo_clicks) until the game, a child of the caller's shell, ends; answers its code.
sorahane_click_until_end() {
  local title="$1" runner="$2" clicks code
  "$ROOT/scripts/demo_clicks" "$title" "$runner" &
  clicks=$!
  wait "$runner"
  code=$?
  kill "$clicks" 2>/dev/null
  wait "$clicks" 2>/dev/null
  return "$code"
}

# The exit trap of the scripts: Wine and the display stopped, then the emulation's own entries
# removed, in that order, since Wine's processes run through them.
sorahane_exit() {
  if [ -n "${SORAHANE_WINE_STARTED:-}" ]; then sorahane_stop_wine; fi
  # A tool's prefix (sorahane_tool_prefix): its copy goes once its server has; the mark of its
  # own prefix goes when it is still this run's.
  if [ -n "${SORAHANE_PREFIX_TEMPORARY:-}" ]; then
    WINEPREFIX="$SORAHANE_PREFIX_TEMPORARY" timeout 60 wineserver -w >/dev/null 2>&1 || true
    rm -rf "$SORAHANE_PREFIX_TEMPORARY" "$SORAHANE_PREFIX_TEMPORARY.session.log"
  fi
  if [ -n "${SORAHANE_PREFIX_OWNED:-}" ] && [ "$(cat "$SORAHANE_PREFIX_OWNED" 2>/dev/null)" = "$$" ]; then
    rm -f "$SORAHANE_PREFIX_OWNED"
  fi
  sorahane_end_emulation
}

sorahane_stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "${SORAHANE_XVFB_PID:-}" ]; then
    kill "$SORAHANE_XVFB_PID" 2>/dev/null || true
    wait "$SORAHANE_XVFB_PID" 2>/dev/null || true
  fi
}
