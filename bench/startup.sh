#!/usr/bin/env bash
# Start-up benchmark: `veltrim` with VELTRIM_QUIT_AFTER_FIRST_FRAME=1 (offscreen, a temporary
# device store, the stand-in library's demo devices) against a bare Qt Widgets window built in the
# same tree, side by side. Reports the median wall time (hyperfine) and the peak resident memory
# (/usr/bin/time -v, median of several runs) of both, and their ratios.
# With devices the program quits only after the selected profile's device writes, which the
# peripherals manager makes 100 ms after applying it; a third run with an empty device set (no
# writes) shows the start-up to the first frame without that fixed delay. `bare_window --text`
# (the bare window with one line of text) is printed for reference: the font system's share.
# Budget: at most 1.15x the time and 1.3x the memory of the bare window. Reports; never fails on
# the figures.
#
# Usage: bench/startup.sh [build dir]   (default build/dev; needs the targets veltrim, app, bare_window)
set -euo pipefail

build_dir=${1:-build/dev}
runs=${RUNS:-30}
memory_runs=${MEMORY_RUNS:-7}
veltrim="$build_dir/runtime/veltrim"
bare="$build_dir/bench/bare_window"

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
export QT_QPA_PLATFORM=offscreen
export VELTRIM_QUIT_AFTER_FIRST_FRAME=1
export CORVANE_HOME="$work/store"
unset CORVANE_DEVICES CORVANE_LOG
mkdir -p "$CORVANE_HOME"

# One run first: it creates the store, so every measured run starts from the same saved state.
"$veltrim" >/dev/null

echo '{}' >"$work/no-devices.json"

hyperfine --warmup 3 --runs "$runs" --style basic \
  --export-csv "$work/times.csv" \
  -n veltrim "$veltrim" \
  -n veltrim_no_devices "CORVANE_DEVICES=$work/no-devices.json $veltrim" \
  -n bare_window "$bare" \
  -n bare_window_text "$bare --text"

median_of() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

peak_kib() {
  for _ in $(seq "$memory_runs"); do
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
  done | median_of
}

veltrim_kib=$(peak_kib "$veltrim")
bare_kib=$(peak_kib "$bare")
text_kib=$(peak_kib "$bare" --text)

# hyperfine's CSV: command,mean,stddev,median,user,system,min,max (seconds). CPU time (user +
# system, means) is printed beside the wall time: on a busy machine it varies much less.
column() { awk -F, -v name="$1" -v col="$2" '$1 == name { print $col }' "$work/times.csv"; }
cpu() { awk -F, -v name="$1" '$1 == name { print $5 + $6 }' "$work/times.csv"; }

awk -v vt="$(column veltrim 4)" -v et="$(column veltrim_no_devices 4)" -v bt="$(column bare_window 4)" \
    -v vc="$(cpu veltrim)" -v ec="$(cpu veltrim_no_devices)" -v bc="$(cpu bare_window)" \
    -v xt="$(column bare_window_text 4)" -v xc="$(cpu bare_window_text)" \
    -v vm="$veltrim_kib" -v bm="$bare_kib" -v xm="$text_kib" 'BEGIN {
  printf "\n%-20s %12s %7s %12s %7s %12s %7s\n", "program", "median wall", "ratio", "cpu (u+s)", "ratio", "peak memory", "ratio"
  printf "%-20s %9.1f ms %6.2fx %9.1f ms %6.2fx %8.1f MiB %6.2fx\n", "veltrim", vt * 1000, vt / bt, vc * 1000, vc / bc, vm / 1024, vm / bm
  printf "%-20s %9.1f ms %6.2fx %9.1f ms %6.2fx\n", "veltrim (no devices)", et * 1000, et / bt, ec * 1000, ec / bc
  printf "%-20s %9.1f ms %6.2fx %9.1f ms %6.2fx %8.1f MiB %6.2fx\n", "bare_window", bt * 1000, 1, bc * 1000, 1, bm / 1024, 1
  printf "%-20s %9.1f ms %6.2fx %9.1f ms %6.2fx %8.1f MiB %6.2fx\n", "bare_window --text", xt * 1000, xt / bt, xc * 1000, xc / bc, xm / 1024, xm / bm
  printf "budget (against bare_window): 1.15x time, 1.30x memory\n"
}'
