#!/bin/bash
# Presses as a player does, on the scene run_player_presses.sh writes: each message of its first
# scene has a background colour of its own, whose red at the game area's point (20, 20) is
# 120 + 5 x the message's number (1 to the choice's), so a picture of the window tells which
# message shows. Presses and releases go to the display apart (xdotool mousedown, mouseup), and
# after each step the driver waits, with a generous deadline and never for a set time, until the
# game shows what it must, then checks that it shows nothing further:
#   - twenty messages, one per press of 100 ms;
#   - a press held 4 s moves one message;
#   - at a click wait, the bar's save, quick save, history, hide and settings buttons: the save
#     and the quick save are written, the history screen and the hidden windows show, the
#     settings screen comes and goes, and the message stays; the click that brings the hidden
#     windows back turns no page;
#   - a message on, the window minimised and restored, moved off the screen and back, and
#     covered by another window that then goes: each time the game area shows what it showed
#     before, with no press (a window manager runs on the display from then on);
#   - the load and quick load buttons: each loads its save, and the game goes on from it;
#   - at the choice, the save, history and settings buttons likewise, the choice still waiting.
# Each failure is a line "FAIL: ..." in <result file>, each passed step "ok: ..."; then the driver
# answers the choice and plays the game to its end (answer_clicks.sh 0), where ENDING.TXT counts
# the two loads.
#   player_presses.sh <window title> <process id> <game folder> <result file> <last message>
set -uo pipefail
title="$1"
process="$2"
game="$3"
result="$4"
last="$5"
here="$(cd "$(dirname "$0")" && pwd)"
shot="$(mktemp --suffix=.png)"
before="$(mktemp --suffix=.png)"
area="$(mktemp --suffix=.png)"
# The window manager of the window rows, and the window that covers the game in one of them.
manager=""
cover=""
ending() {
  [ -n "$cover" ] && kill "$cover" 2>/dev/null
  [ -n "$manager" ] && kill "$manager" 2>/dev/null
  rm -f "$shot" "$before" "$area"
}
trap ending EXIT
: >"$result"
window=""
WIDTH=0
HEIGHT=0
# Under the emulation a picture or a message takes many seconds: every wait has this long.
deadline=120
[ -n "${SORAHANE_EMULATED_I386:-}" ] && deadline=400

alive() { kill -0 "$process" 2>/dev/null; }
ok() { echo "ok: $*" | tee -a "$result"; }
fail() {
  echo "FAIL: $*" | tee -a "$result"
  exit 1
}
geometry() {
  window="$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
}
# A picture of the window; the game area lies at its foot, the menu bar above it.
picture() { timeout 60 import -window "$window" "png:$shot" 2>/dev/null; }
# The red (0-255) of the last picture at a point of the game area.
red_at() { convert "$shot" -format "%[fx:int(255*p{$1,$((HEIGHT - 576 + $2))}.r+0.5)]" info: 2>/dev/null; }
# The message the last picture shows by its background, or 0 for none of them (another screen).
message() {
  local red
  red="$(red_at 20 20)"
  [ -n "$red" ] || { echo 0; return; }
  local n=$(((red - 120 + 2) / 5))
  if [ "$red" -ge 118 ] && [ $((120 + 5 * n - red)) -le 2 ] && [ $((red - 120 - 5 * n)) -le 2 ] &&
    [ "$n" -ge 1 ] && [ "$n" -le "$last" ]; then
    echo "$n"
  else
    echo 0
  fi
}
# The spread of the game area's colours between the top of the windows and the bar: 0 when the
# background alone shows there (the message windows hidden).
spread() {
  convert "$shot" -crop "1024x240+0+$((HEIGHT - 576 + 290))" +repage -format "%[fx:int(1000*standard_deviation)]" info: 2>/dev/null
}
# Takes pictures until the condition (a shell command over the last picture) holds; false when
# the deadline passes or the game ends.
until_shown() {
  local end=$((SECONDS + deadline))
  while [ "$SECONDS" -lt "$end" ]; do
    alive || return 1
    geometry && picture && eval "$1" && return 0
    sleep 0.5
  done
  return 1
}
# The pointer onto a point of the game area, in two steps so that the game sees it arrive.
point() {
  local x="$1" y=$((HEIGHT - 576 + $2))
  xdotool windowraise "$window" mousemove --window "$window" "$x" $((y - 6)) >/dev/null 2>&1
  sleep 0.2
  xdotool mousemove --window "$window" "$x" "$y" >/dev/null 2>&1
}
# A press of the left button held for the seconds given, at a point of the game area.
press() {
  point "$2" "$3"
  sleep 0.3
  xdotool mousedown "${4:-1}" >/dev/null 2>&1
  sleep "$1"
  xdotool mouseup "${4:-1}" >/dev/null 2>&1
}
# The bar's buttons (76 pixels apart, the first's middle at x 284, their middles at y 560): the
# bar slides in under a pointer at the screen's foot, and a button takes the press once the
# pointer has rested on it.
button_x() { echo $((284 + 76 * $1)); }
bar_press() {
  point "$(button_x "$1")" 560
  sleep 1.5
  xdotool mousedown 1 >/dev/null 2>&1
  sleep 0.1
  xdotool mouseup 1 >/dev/null 2>&1
  point 512 115
}
shows_message() { [ "$(message)" = "$1" ]; }
# The message shown: the next one after a press (a press under the emulation may come to
# nothing: the press is made again while the same message shows, up to five times).
press_for_next() {
  local at="$1" hold="$2" tries=0
  geometry && picture
  [ "$(message)" = "$at" ] || fail "before a press at message $at the game shows message $(message)"
  while [ "$tries" -lt 5 ]; do
    tries=$((tries + 1))
    press "$hold" 512 115
    until_shown "[ \"\$(message)\" != \"$at\" ] && [ \"\$(message)\" != 0 ]" ||
      { [ "$(message)" = "$at" ] && continue; fail "after the press at message $at the game shows no message"; }
    local now
    now="$(message)"
    [ "$now" = $((at + 1)) ] || fail "a press of ${hold} s at message $at moved to message $now"
    # Nothing further: the same message in a later picture.
    sleep 1
    geometry && picture
    now="$(message)"
    [ "$now" = $((at + 1)) ] || fail "a press of ${hold} s at message $at went on to message $now"
    return 0
  done
  fail "five presses at message $at moved nothing"
}
until_file() {
  local end=$((SECONDS + deadline))
  while [ "$SECONDS" -lt "$end" ]; do
    compgen -G "$game/SAVEDATA/$1" >/dev/null && return 0
    alive || return 1
    sleep 0.5
  done
  return 1
}
# A bar button at the message shown: its screen or file (the check given), then the game
# unchanged (the message still shown: $unchanged); a screen the button opened is left by the
# press or key given.
unchanged='shows_message "$at"'
bar_row() {
  local what="$1" button="$2" check="$3" at="$4"
  bar_press "$button"
  eval "$check" || fail "the $what button at $what_wait $at: nothing showed for: $check"
  until_shown "$unchanged" || fail "after the $what button at $what_wait $at the game shows message $(message)"
  ok "the $what button at $what_wait $at did its own action and moved no text"
}
# A load button at the message shown: the game saved at message $saved shows that message again
# (each message is a line of the scene, where a load goes back to), and a press then moves on to
# the next one.
load_row() {
  local what="$1" button="$2"
  bar_press "$button"
  until_shown "shows_message $saved" ||
    fail "the $what button at $what_wait $at: message $saved, where the game was saved, never showed (message $(message) shows)"
  ok "the $what button at $what_wait $at loaded the game saved at message $saved"
  at="$saved"
  press_for_next "$at" 0.1
  at=$((at + 1))
}

# The window rows: what a player does to the window from the desktop, at the message shown.
# The game area of the last picture into <file>, and its pixels apart from the first picture.
game_area() { convert "$shot" -crop "1024x576+$(((WIDTH - 1024) / 2))+$((HEIGHT - 576))" +repage "png:$1"; }
apart() { compare -metric AE -fuzz 6% "$before" "$area" null: 2>&1 | cut -d' ' -f1; }
# The most pixels that may differ from the first picture: the wait cursor's, which turns.
most_apart=4000
area_as_before() { game_area "$area" && [ "$(apart)" -le "$most_apart" ] 2>/dev/null; }
area_covered() { game_area "$area" && [ "$(apart)" -gt $((1024 * 576 / 4)) ] 2>/dev/null; }
not_viewable() { ! xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable'; }
until_true() {
  local end=$((SECONDS + deadline))
  while [ "$SECONDS" -lt "$end" ]; do
    alive || return 1
    eval "$1" && return 0
    sleep 0.5
  done
  return 1
}
# Each action must first take the game off the screen (else the row shows nothing); then the
# game area must come back to the first picture with no press, the same message shown. A row
# that fails is said, and the rows go on.
window_faults=0
window_row() {
  local name="$1" away="$2" gone="$3" back="$4"
  eval "$away"
  if ! until_true "$gone"; then
    echo "FAIL: window rows: $name: the game never left the screen (the row cannot show anything)" | tee -a "$result"
    window_faults=1
    eval "$back"
    return
  fi
  eval "$back"
  if ! until_shown area_as_before; then
    echo "FAIL: window rows: $name: the game area did not show the game again ($(apart) pixels apart)" | tee -a "$result"
    window_faults=1
    return
  fi
  shows_message "$at" || fail "window rows: $name: the game shows message $(message), not message $at"
  ok "window rows: $name: the game area shows the game again, message $at"
}
window_rows() {
  # No window manager runs on the tests' display, and without one nothing minimises a window:
  # twm (its fonts the server's own, the windows placed where they ask) manages the game's from
  # here on.
  local rc
  rc="$(mktemp)"
  printf '%s\n' RandomPlacement NoGrabServer 'TitleFont "fixed"' 'ResizeFont "fixed"' 'MenuFont "fixed"' \
    'IconFont "fixed"' 'IconManagerFont "fixed"' >"$rc"
  LC_ALL=C LANG=C twm -f "$rc" >/dev/null 2>&1 &
  manager=$!
  rm -f "$rc"
  # The first picture once the screen stands still (the manager frames the window meanwhile).
  geometry && picture && game_area "$before" || fail "window rows: the game area could not be pictured"
  until_shown 'area_as_before || { cp "$area" "$before"; false; }' || fail "window rows: the game area never stood still"
  window_row "minimised and restored" 'xdotool windowminimize "$window"' not_viewable 'xdotool windowmap "$window"'
  local place
  place="$X $Y"
  window_row "moved off the screen and back" 'xdotool windowmove "$window" -3000 -3000' \
    'geometry && [ "$X" -lt -1000 ]' 'xdotool windowmove "$window" $place'
  window_row "covered by another window" \
    'xev -geometry 1280x1024+0+0 -name cover >/dev/null 2>&1 & cover=$!' \
    'geometry && picture && area_covered' 'kill "$cover"; wait "$cover" 2>/dev/null; cover=""'
  [ "$window_faults" = 0 ] || fail "window rows: the game area did not show the game after each of them"
}

# The game's start (a Wine session under the emulation) has as long as the game runs.
while alive && ! { geometry && picture && shows_message 1; }; do sleep 1; done
alive || fail "the game ended before its first message showed"
ok "message 1 shows"

# Twenty messages, one per press of 100 ms.
at=1
for _ in $(seq 20); do
  press_for_next "$at" 0.1
  at=$((at + 1))
done
ok "twenty presses of 100 ms moved twenty messages, one each"

# A press held 4 s moves one message.
press_for_next "$at" 4
at=$((at + 1))
ok "a press held 4 s moved one message"

what_wait="message"
rm -f "$game"/SAVEDATA/DATA0000.SAV "$game"/SAVEDATA/DATA11*.SAV
saved="$at"
bar_row save 3 'until_file DATA0000.SAV' "$at"
bar_row "quick save" 0 'until_file "DATA11*.SAV"' "$at"
bar_row history 7 'until_shown "[ \"\$(message)\" = 0 ]" && press 0.1 512 115 3' "$at"
# Hidden windows: the background alone between the windows' top and the bar; a click brings
# them back, and that click turns no page.
bar_row hide 9 'until_shown "[ \"\$(spread)\" = 0 ]" && press 0.1 512 115 && until_shown "[ \"\$(spread)\" != 0 ]"' "$at"
# The settings screen (the template's Config1 says in a notice where the settings are) comes
# and goes by itself; the game plays on.
bar_row settings 8 true "$at"
press_for_next "$at" 0.1
at=$((at + 1))
ok "after the windows came back the next press moved one message"
window_rows
# The load and the quick load of the saves made at the message before: each shows that message
# again, and a press the next.
load_row load 4
load_row "quick load" 1

# On to the choice: its first row's dark face where the first row's middle lies.
while [ "$at" -lt "$last" ]; do
  press_for_next "$at" 0.1
  at=$((at + 1))
done
choice_shows() { shows_message "$last" && [ "$(red_at 512 205)" -lt 100 ]; }
until_shown choice_shows || fail "the choice never showed at message $last"
ok "the choice shows"
what_wait="the choice at message"
unchanged=choice_shows
rm -f "$game"/SAVEDATA/DATA0000.SAV
bar_row save 3 'until_file DATA0000.SAV' "$at"
bar_row history 7 'until_shown "[ \"\$(message)\" = 0 ]" && press 0.1 512 115 3' "$at"
bar_row settings 8 true "$at"
until_shown choice_shows || fail "after the bar's buttons the choice no longer waits"
ok "the choice still waits after the bar's buttons"
echo "done" >>"$result"
"$here/answer_clicks.sh" "$title" "$process" 0
