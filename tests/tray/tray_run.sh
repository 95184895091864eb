#!/usr/bin/env bash
# The real `veltrim` on a virtual display, with the stand-in library's demo devices:
#  1. no notification area: the window's close button ends the program (exit 0);
#  2. with one (trayer): the close button hides the window and the program goes on; a second
#     start brings the window back and ends with 0; the icon's menu, by the keyboard, applies a
#     profile (the request log shows its write) and "Quit" ends the program (exit 0).
set -euo pipefail

runtime="" work=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runtime) runtime="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    *) echo "tray_run: unknown argument $1" >&2; exit 2 ;;
  esac
done
for tool in Xvfb trayer xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "tray_run: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done

rm -rf "$work"
mkdir -p "$work"
fail() {
  echo "tray_run: FAIL: $*" >&2
  [ -f "$work/veltrim.log" ] && sed 's/^/tray_run: veltrim: /' "$work/veltrim.log" | tail -n 20 >&2
  # What the screen showed, to look at.
  [ -n "${DISPLAY:-}" ] && import -window root "$work/failed.png" 2>/dev/null || true
  exit 1
}
note() { echo "tray_run: $*"; }
# until <what> <command...>: polls the command for up to 60 s.
until_true() {
  local what=$1
  shift
  for _ in $(seq 1 600); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  fail "$what"
}

display=""
for n in $(seq 200 259); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free display"
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
tray="" app=""
cleanup() {
  for pid in $app $tray $xvfb; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
until_true "the virtual display did not start" test -e "/tmp/.X11-unix/X${display#:}"

export DISPLAY="$display" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
export CORVANE_HOME="$work/store" CORVANE_LOG="$work/requests.jsonl"
export VELTRIM_CONFIG_DIR="$work/config" XDG_CONFIG_HOME="$work/xdg"
mkdir -p "$CORVANE_HOME"
veltrim="$runtime/veltrim"
ctl="$runtime/veltrimctl"

# Two profiles: "Gaming" with the mouse at 250 Hz, "Work" at 1000 Hz; the window starts on Gaming.
"$ctl" create Gaming >/dev/null
"$ctl" set mouse pr=250 --profile Gaming >/dev/null
"$ctl" create Work >/dev/null
"$ctl" set mouse pr=1000 --profile Work >/dev/null

window_id() { xdotool search --onlyvisible --name '^Veltrim$' | head -1; }
# Clicks the window's own close button, in the top-right corner of its title strip.
click_close() {
  local id
  id=$(window_id)
  eval "$(xdotool getwindowgeometry --shell "$id")"
  xdotool mousemove $((X + WIDTH - 24)) $((Y + 16)) click 1
}
alive() { kill -0 "$app" 2>/dev/null; }
# After its first frame the window takes its size, 1400 x 800.
sized() {
  local id
  id=$(window_id)
  [ -n "$id" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
  [ "$WIDTH" -eq 1400 ]
}
start_window() {
  "$veltrim" >>"$work/veltrim.log" 2>&1 &
  app=$!
  until_true "the window never showed at its size" sized
}

# 1. No notification area: closing ends the program.
start_window
click_close
for _ in $(seq 1 600); do alive || break; sleep 0.1; done
alive && fail "without a notification area the close did not end the program"
wait "$app" || fail "the program ended with $? after its close"
note "no notification area: the close ended the program with 0"

# 2. With a notification area.
trayer --edge bottom --align right --widthtype pixel --width 200 --height 32 >"$work/trayer.log" 2>&1 &
tray=$!
until_true "trayer never showed" xdotool search --onlyvisible --class trayer
start_window
# The icon docks at the panel's right end.
icon_at() {
  local id
  id=$(xdotool search --onlyvisible --class trayer | head -1)
  eval "$(xdotool getwindowgeometry --shell "$id")"
  echo "$((X + WIDTH - 16)) $((Y + HEIGHT / 2))"
}
sleep_until_docked() { grep -q '"set"' "$work/requests.jsonl"; }
until_true "the start-up never set the devices to Gaming" sleep_until_docked

click_close
window_gone() { [ -z "$(window_id)" ]; }
until_true "the close did not hide the window" window_gone
alive || fail "with a notification area the close ended the program"
told_recorded() { grep -q '"close_to_tray_told": true' "$work/config/settings.json"; }
until_true "the one notification was not recorded" told_recorded
note "notification area: the close hid the window, the program goes on"

"$veltrim" || fail "a second start ended with $?"
until_true "the second start did not bring the window back" sized
alive || fail "the first program ended"
note "a second start ended with 0 and brought the window back"

# The icon's menu by the keyboard: Down twice is "Work", the second profile.
before=$(wc -l <"$work/requests.jsonl")
read -r x y < <(icon_at)
menu_shown() { xdotool search --onlyvisible --name '^Veltrim menu$' >/dev/null 2>&1; }
# open_menu: right-click on the icon until the menu's window shows (a click that comes while the
# menu before is still closing is not one the icon takes).
open_menu() {
  for _ in $(seq 1 30); do
    xdotool mousemove "$x" "$y" click 3
    for _ in $(seq 1 20); do
      menu_shown && return 0
      sleep 0.1
    done
  done
  fail "the icon's menu did not open"
}
open_menu
xdotool key Down Down Return
work_set() { tail -n +$((before + 1)) "$work/requests.jsonl" | grep -q '"MousePollingRate","args":\["258a:4401","set","1000"\]'; }
until_true "choosing Work in the icon's menu wrote nothing" work_set
note "the icon's menu applied Work: $(tail -n +$((before + 1)) "$work/requests.jsonl" | grep -c '"set"') write(s)"

# Quit: Up from the top wraps to the last entry.
open_menu
xdotool key Up Return
for _ in $(seq 1 600); do alive || break; sleep 0.1; done
alive && fail "Quit did not end the program"
wait "$app" || fail "the program ended with $? after Quit"
app=""
note "Quit ended the program with 0"
