#!/usr/bin/env bash
# Starts the real `veltrim` with the stand-in library's demo devices on a virtual display, inside
# a D-Bus session of its own (the accessibility bus is started on demand), and runs
# atspi_check.py against it. Exit 77 (skipped) only when no D-Bus session can be started.
set -euo pipefail

runtime="" work="" artifacts=""
while [ $# -gt 0 ]; do
  case "$1" in
    --runtime) runtime="$2"; shift 2 ;;
    --work) work="$2"; shift 2 ;;
    --artifacts) artifacts="$2"; shift 2 ;;
    --inside) inside=1; shift ;;
    *) echo "atspi_run: unknown argument $1" >&2; exit 2 ;;
  esac
done
here="$(cd "$(dirname "$0")" && pwd)"
# The system's Python, where Debian's pyatspi lives (not a Python of the user's own).
python=/usr/bin/python3

if [ -z "${inside:-}" ]; then
  if ! command -v dbus-run-session >/dev/null 2>&1; then
    echo "atspi_run: SKIPPED: dbus-run-session is missing, no D-Bus session can be started" >&2
    exit 77
  fi
  if ! dbus-run-session -- true 2>/dev/null; then
    echo "atspi_run: SKIPPED: dbus-run-session could not start a D-Bus session here" >&2
    exit 77
  fi
  for tool in Xvfb "$python"; do
    command -v "$tool" >/dev/null 2>&1 || { echo "atspi_run: $tool is missing (scripts/install-deps)" >&2; exit 1; }
  done
  "$python" -c 'import pyatspi' || { echo "atspi_run: python3-pyatspi is missing (scripts/install-deps)" >&2; exit 1; }
  exec dbus-run-session -- "$0" --inside --runtime "$runtime" --work "$work" --artifacts "$artifacts"
fi

rm -rf "$work"
mkdir -p "$work/store" "$artifacts"
log="$work/requests.jsonl"

# A display number nobody uses.
display=""
for n in $(seq 140 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "atspi_run: no free display" >&2; exit 1; }
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

export DISPLAY="$display"
export QT_QPA_PLATFORM=xcb
# Qt's AT-SPI bridge on, whatever the desktop's setting.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export CORVANE_HOME="$work/store" CORVANE_LOG="$log"
unset CORVANE_DEVICES CORVANE_FAULTS
# A profile of the user's own, so the profiles menu has a chip with its edit badge.
"$runtime/veltrimctl" create Gaming >"$work/veltrimctl.log" 2>&1 ||
  { cat "$work/veltrimctl.log" >&2; echo "atspi_run: veltrimctl could not create a profile" >&2; exit 1; }
"$runtime/veltrim" >"$work/veltrim.log" 2>&1 &
app=$!

status=0
"$python" "$here/atspi_check.py" --log "$log" --tree "$artifacts/accessible_tree.txt" \
  --pid "$app" || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- veltrim's output" >&2
  cat "$work/veltrim.log" >&2 || true
fi
exit "$status"
