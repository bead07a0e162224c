#!/bin/bash
# Plays a game made from the template to its end, taking one answer of its three-way choice:
# while the process runs, clicks its window once a second in the middle of that answer's row.
# The stock choice rows of the scenario screen (the SYS\ parts make-game packs) are 36 pixels
# high, 45 apart, centred on y 250 of the 1024 x 576 game area: three rows have their middles at
# y 205 (the first), 250 and 295, across x 512; the window's menu bar lies above the game area.
# Before the choice shows, the same clicks land on the background and answer the click waits.
#   answer_clicks.sh <window title> <process id> <answer 0|1|2>
set -uo pipefail
title="$1"
process="$2"
answer="$3"
row=$((205 + 45 * answer))
while kill -0 "$process" 2>/dev/null; do
  window="$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1 || true)"
  if [ -n "$window" ] && eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"; then
    # The pointer comes onto the spot anew each time, so that the game sees it move onto the row
    # that came up under it.
    y=$((HEIGHT - 576 + row))
    xdotool windowraise "$window" mousemove --window "$window" $((WIDTH / 2 - 8)) "$y" \
      mousemove --window "$window" $((WIDTH / 2)) "$y" mousedown 1 >/dev/null 2>&1
    sleep 0.25
    xdotool mouseup 1 >/dev/null 2>&1
  fi
  sleep 1
done
exit 0
