#!/usr/bin/env bash
# Start-up benchmark: `veltrim` (offscreen, a temporary device store, the stand-in library's demo
# devices) against a bare Qt Widgets window built in the same tree, side by side:
#
#   veltrim              VELTRIM_QUIT_AFTER_FIRST_FRAME=frame: ends right after the first drawn
#                        frame, not waiting for the deferred device writes
#   veltrim look         VELTRIM_QUIT_AFTER_FIRST_FRAME=look: the complete first look, ending with
#                        the frame that draws the images (not waiting for the deferred writes)
#   veltrim settled      VELTRIM_QUIT_AFTER_FIRST_FRAME=1: the first frame, the images that follow
#                        it and the deferred writes
#                        (100 ms after the selected profile is applied), for information
#   veltrim settled 200% the same at QT_SCALE_FACTOR=2 on a 3840 x 2160 screen, the window at
#                        1400 x 800 in the program's pixels (VELTRIM_WINDOW_SIZE=2800x1600, as
#                        after the user's first resize; the start-up's own size is 1400 x 800
#                        physical pixels) (memory only)
#   veltrim visit        VELTRIM_QUIT_AFTER_FIRST_FRAME=visit: settled, then the other devices
#                        selected in turn, each after the last cross-fade (memory only)
#   veltrim hidden       VELTRIM_QUIT_AFTER_FIRST_FRAME=hidden: settled, then the window hidden
#                        for HIDDEN_SECONDS (60) and shown again: the resident memory while hidden,
#                        the time from the show to the first frame and to the frame with the images
#   bare_window          the plain window
#   bare_window --floor  the floor of this look: the first background image scaled to the window
#                        and one line in one of our faces, at the first size (1280 x 720) and at
#                        1400 x 800, the program's size once started, with which its full UI's
#                        memory is compared
#   bare_window --text   one line in the default font, for reference (the font system's share)
#
# Reports the median wall time and the mean CPU time (user + system; on a busy machine it varies
# much less) from hyperfine (in rounds), the instructions up to the first frame (callgrind, when
# valgrind is installed: of all threads, and of the GUI thread alone), and the median peak
# resident memory of several /usr/bin/time runs, each as ratios to the plain and to the floor
# window. Reports; never fails on the figures.
#
# Usage: bench/startup.sh [build dir]   (default build/release; needs the targets veltrim, app
#        and bare_window). RUNS (default 20), ROUNDS (4) and MEMORY_RUNS (default 7) set the
#        repetitions; with FIGURES=<file> the figures are also written there as name=value lines.
set -euo pipefail

build_dir=${1:-build/release}
runs=${RUNS:-20}
memory_runs=${MEMORY_RUNS:-7}
veltrim="$build_dir/runtime/veltrim"
bare="$build_dir/bench/bare_window"
resources="$build_dir/runtime/data/resources"

for program in "$veltrim" "$bare"; do
  if [ ! -x "$program" ]; then
    echo "startup.sh: $program is missing; build the targets veltrim, app and bare_window" >&2
    exit 1
  fi
done
for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "startup.sh: $tool is missing (scripts/install-deps)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A 1920 x 1080 screen at 100 % for every program (the offscreen platform's own is 800 x 800,
# which would bound the program's window below the bare window's 1280 x 720).
printf '%s' '{"screens":[{"name":"bench","x":0,"y":0,"width":1920,"height":1080,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]}' \
  >"$work/screen.json"
# For 200 %: a 3840 x 2160 screen, 1920 x 1080 in the program's pixels (QT_SCALE_FACTOR=2).
printf '%s' '{"screens":[{"name":"bench","x":0,"y":0,"width":3840,"height":2160,"logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]}' \
  >"$work/screen_4k.json"
export QT_QPA_PLATFORM="offscreen:configfile=$work/screen.json"
export CORVANE_HOME="$work/store"
unset CORVANE_DEVICES CORVANE_LOG CORVANE_FAULTS CORVANE_LATENCY_MS VELTRIM_SCREENSHOT
mkdir -p "$CORVANE_HOME"

# One settled run first: it creates the store, so every measured run starts from the same saved
# state. It must show the devices, or the figures would time something else.
shown=$(VELTRIM_QUIT_AFTER_FIRST_FRAME=1 "$veltrim" 2>/dev/null | grep '^veltrim: screen=' || true)
if [ "$shown" != "veltrim: screen=devices" ]; then
  echo "startup.sh: veltrim did not show the devices (${shown:-no output})" >&2
  exit 1
fi

first_frame="env VELTRIM_QUIT_AFTER_FIRST_FRAME=frame $veltrim"
look="env VELTRIM_QUIT_AFTER_FIRST_FRAME=look $veltrim"
settled="env VELTRIM_QUIT_AFTER_FIRST_FRAME=1 $veltrim"
settled_200="env QT_SCALE_FACTOR=2 QT_QPA_PLATFORM=offscreen:configfile=$work/screen_4k.json VELTRIM_WINDOW_SIZE=2800x1600 VELTRIM_QUIT_AFTER_FIRST_FRAME=1 $veltrim"
visit="env VELTRIM_QUIT_AFTER_FIRST_FRAME=visit $veltrim"
floor="$bare --floor $resources"
floor_started="$bare --floor $resources --size 1400x800"

# In ROUNDS rounds (4 by default), each program's share of the runs in every round: a change of
# the machine's load during the benchmark falls on all programs alike, not on the ones timed
# then. The median and the mean CPU time are over all runs.
rounds=${ROUNDS:-4}
per_round=$(( (runs + rounds - 1) / rounds ))
for round in $(seq "$rounds"); do
  hyperfine --warmup "$([ "$round" -eq 1 ] && echo 3 || echo 1)" --runs "$per_round" --style basic \
    --export-json "$work/times.$round.json" \
    -n veltrim "$first_frame" \
    -n veltrim_look "$look" \
    -n veltrim_settled "$settled" \
    -n bare_window "$bare" \
    -n bare_window_floor "$floor" \
    -n bare_window_floor_started "$floor_started" \
    -n bare_window_text "$bare --text" >&2
done
# As hyperfine's CSV: command,mean,stddev,median,user,system,min,max (seconds).
python3 - "$work" "$rounds" >"$work/times.csv" <<'PY'
import json, statistics, sys
work, rounds = sys.argv[1], int(sys.argv[2])
times, user, system = {}, {}, {}
for r in range(1, rounds + 1):
    for result in json.load(open(f"{work}/times.{r}.json"))["results"]:
        name = result["command"]
        times.setdefault(name, []).extend(result["times"])
        user.setdefault(name, []).extend(result["user"] for _ in result["times"])
        system.setdefault(name, []).extend(result["system"] for _ in result["times"])
print("command,mean,stddev,median,user,system,min,max")
for name, t in times.items():
    print(",".join(str(v) for v in (name, statistics.mean(t), statistics.pstdev(t), statistics.median(t),
                                    statistics.mean(user[name]), statistics.mean(system[name]), min(t), max(t))))
PY

median_of() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Peak resident memory in KiB, the median of the runs.
peak_kib() {
  for _ in $(seq "$memory_runs"); do
    # shellcheck disable=SC2086
    /usr/bin/time -v $1 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
  done | median_of
}

# hyperfine's CSV: command,mean,stddev,median,user,system,min,max (seconds).
wall() { awk -F, -v name="$1" '$1 == name { print $4 * 1000 }' "$work/times.csv"; }
cpu() { awk -F, -v name="$1" '$1 == name { print ($5 + $6) * 1000 }' "$work/times.csv"; }

declare -A wall_ms cpu_ms memory_kib
for name in veltrim veltrim_look veltrim_settled bare_window bare_window_floor bare_window_floor_started bare_window_text; do
  wall_ms[$name]=$(wall "$name")
  cpu_ms[$name]=$(cpu "$name")
done
memory_kib[veltrim]=$(peak_kib "$first_frame")
memory_kib[veltrim_look]=$(peak_kib "$look")
memory_kib[veltrim_settled]=$(peak_kib "$settled")
memory_kib[veltrim_settled_200]=$(peak_kib "$settled_200")
memory_kib[veltrim_visit]=$(peak_kib "$visit")
visited=$(VELTRIM_QUIT_AFTER_FIRST_FRAME=visit "$veltrim" 2>/dev/null | awk -F= '/^veltrim: visited=/ { print $2 }')
memory_kib[bare_window]=$(peak_kib "$bare")
memory_kib[bare_window_floor]=$(peak_kib "$floor")
memory_kib[bare_window_floor_started]=$(peak_kib "$floor_started")
memory_kib[bare_window_text]=$(peak_kib "$bare --text")

# Instructions up to the first frame (callgrind, when valgrind is installed): the part of the run
# before the quit that follows the first frame, steady on a busy machine and free of what a
# program does at its exit (the plain window sets up the font system only then).
declare -A instructions gui_instructions
for name in veltrim veltrim_look veltrim_settled bare_window bare_window_floor bare_window_floor_started bare_window_text; do
  instructions[$name]=nan
  gui_instructions[$name]=nan
done
if command -v valgrind >/dev/null; then
  # All threads together, then the GUI thread alone (the first; a thread's own count ends at the
  # dump only on the thread that quits), which the first frame waits for: the program decodes its
  # images on a thread of its own meanwhile, Qt paints large areas on threads of its pool.
  first_frame_instructions() {
    local out="$work/callgrind.$1"
    # shellcheck disable=SC2086
    valgrind --tool=callgrind --callgrind-out-file="$out" --dump-before='QCoreApplication::quit*' \
      $2 >/dev/null 2>&1 || true
    awk '/^summary:/ { print $2; exit }' "$out.1" 2>/dev/null || echo nan
    # shellcheck disable=SC2086
    valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$out.gui" \
      --dump-before='QCoreApplication::quit*' $2 >/dev/null 2>&1 || true
    awk '/^summary:/ { print $2; exit }' "$out.gui.1-01" 2>/dev/null || echo nan
  }
  for name in veltrim veltrim_look bare_window bare_window_floor bare_window_text; do
    quit=frame
    case $name in
      veltrim) command="$veltrim" ;;
      veltrim_look) command="$veltrim" quit=look ;;
      bare_window) command="$bare" ;;
      bare_window_floor) command="$floor" ;;
      bare_window_text) command="$bare --text" ;;
    esac
    { read -r "instructions[$name]"; read -r "gui_instructions[$name]"; } < <(
      export VELTRIM_QUIT_AFTER_FIRST_FRAME=$quit; first_frame_instructions "$name" "$command")
  done
fi

# The hidden program: one run hidden for HIDDEN_SECONDS (60) for its resident memory, and
# SHOW_RUNS short ones (1 s hidden) for the times from the show to the first frame and to the
# frame with the images (medians).
hidden_seconds=${HIDDEN_SECONDS:-60}
show_runs=${SHOW_RUNS:-7}
hidden_out=$(VELTRIM_QUIT_AFTER_FIRST_FRAME=hidden VELTRIM_HIDDEN_SECONDS=$hidden_seconds "$veltrim" 2>/dev/null || true)
hidden_kib=$(echo "$hidden_out" | awk -F= '/^veltrim: hidden-resident-kib=/ { print $2 }')
for _ in $(seq "$show_runs"); do
  VELTRIM_QUIT_AFTER_FIRST_FRAME=hidden VELTRIM_HIDDEN_SECONDS=1 "$veltrim" 2>/dev/null || true
done >"$work/show.txt"
show_frame_us=$(awk -F= '/^veltrim: show-to-frame-us=/ { print $2 }' "$work/show.txt" | median_of)
show_images_us=$(awk -F= '/^veltrim: show-to-images-us=/ { print $2 }' "$work/show.txt" | median_of)

echo "| program | median wall | vs plain | vs floor | mean CPU | vs plain | vs floor | instructions to the frame it ends with (all threads) | vs plain | peak memory | vs plain | vs floor |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for name in veltrim veltrim_look veltrim_settled bare_window bare_window_floor bare_window_floor_started bare_window_text; do
  case $name in
    veltrim) label="veltrim, to the first frame" ;;
    veltrim_look) label="veltrim, complete first look (+ images)" ;;
    veltrim_settled) label="veltrim, settled (+ images, deferred writes)" ;;
    bare_window) label="bare window, plain" ;;
    bare_window_floor) label="bare window, floor" ;;
    bare_window_floor_started) label="bare window, floor at 1400 x 800" ;;
    bare_window_text) label="bare window, one line of text" ;;
  esac
  awk -v label="$label" \
      -v w="${wall_ms[$name]}" -v wb="${wall_ms[bare_window]}" -v wf="${wall_ms[bare_window_floor]}" \
      -v c="${cpu_ms[$name]}" -v cb="${cpu_ms[bare_window]}" -v cf="${cpu_ms[bare_window_floor]}" \
      -v i="${instructions[$name]}" -v ib="${instructions[bare_window]}" -v g="${gui_instructions[$name]}" \
      -v m="${memory_kib[$name]}" -v mb="${memory_kib[bare_window]}" -v mf="${memory_kib[bare_window_floor]}" \
      'BEGIN {
         gui = (g == "nan" || g >= 0.99 * i) ? "" : sprintf(" (GUI thread %.1f M)", g / 1e6)
         ins = (i == "nan" || ib == "nan") ? "| - | -" : sprintf("| %.1f M%s | %.2fx", i / 1e6, gui, i / ib)
         printf "| %s | %.1f ms | %.2fx | %.2fx | %.1f ms | %.2fx | %.2fx %s | %.1f MiB | %.2fx | %.2fx |\n",
                label, w, w / wb, w / wf, c, c / cb, c / cf, ins, m / 1024, m / mb, m / mf }'
done

echo
echo "| run | peak memory | vs the full UI at 1400 x 800 |"
echo "|---|---:|---:|"
for name in veltrim_settled veltrim_settled_200 veltrim_visit; do
  case $name in
    veltrim_settled) label="full UI, 1400 x 800, settled" ;;
    veltrim_settled_200) label="full UI at 200 % (2800 x 1600 pixels), settled" ;;
    veltrim_visit) label="full UI after visiting the device kinds ($visited shown)" ;;
  esac
  awk -v label="$label" -v m="${memory_kib[$name]}" -v f="${memory_kib[veltrim_settled]}" \
    'BEGIN { printf "| %s | %.1f MiB | %+.1f MiB |\n", label, m / 1024, (m - f) / 1024 }'
done
echo
echo "Hidden for $hidden_seconds s: resident memory $(awk -v k="${hidden_kib:-nan}" 'BEGIN { printf "%.1f MiB", k / 1024 }');"
echo "shown again (median of $show_runs runs hidden for 1 s): first frame after $(awk -v u="${show_frame_us:-nan}" 'BEGIN { printf "%.1f ms", u / 1000 }'),"
echo "the frame with the images after $(awk -v u="${show_images_us:-nan}" 'BEGIN { printf "%.1f ms", u / 1000 }')."

if [ -n "${FIGURES:-}" ]; then
  for name in "${!wall_ms[@]}"; do
    echo "wall_$name=${wall_ms[$name]}"
    echo "cpu_$name=${cpu_ms[$name]}"
    echo "instructions_$name=${instructions[$name]}"
    echo "gui_instructions_$name=${gui_instructions[$name]}"
  done >"$FIGURES"
  for name in "${!memory_kib[@]}"; do
    echo "memory_$name=${memory_kib[$name]}"
  done >>"$FIGURES"
  {
    echo "visited=${visited:-0}"
    echo "hidden_seconds=$hidden_seconds"
    echo "hidden_kib=${hidden_kib:-nan}"
    echo "show_frame_us=${show_frame_us:-nan}"
    echo "show_images_us=${show_images_us:-nan}"
  } >>"$FIGURES"
fi
