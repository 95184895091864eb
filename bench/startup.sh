#!/usr/bin/env bash
# Start-up benchmark: `veltrim` with VELTRIM_QUIT_AFTER_FIRST_FRAME=1 (offscreen, a temporary
# device store, the stand-in library's demo devices) against a bare Qt Widgets window built in the
# same tree, side by side. Reports the median wall time (hyperfine) and the peak resident memory
# (/usr/bin/time -v, median of several runs) of both, and their ratios.
# With devices the program quits only after the selected profile's device writes, which the
# peripherals manager makes 100 ms after applying it; a third run with an empty device set (no
# writes) shows the start-up to the first frame without that fixed delay.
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
  -n bare_window "$bare"

median_of() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

peak_kib() {
  for _ in $(seq "$memory_runs"); do
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
  done | median_of
}

veltrim_kib=$(peak_kib "$veltrim")
bare_kib=$(peak_kib "$bare")

# hyperfine's CSV: command,mean,stddev,median,user,system,min,max (seconds).
veltrim_s=$(awk -F, '$1 == "veltrim" { print $4 }' "$work/times.csv")
empty_s=$(awk -F, '$1 == "veltrim_no_devices" { print $4 }' "$work/times.csv")
bare_s=$(awk -F, '$1 == "bare_window" { print $4 }' "$work/times.csv")

awk -v vt="$veltrim_s" -v et="$empty_s" -v bt="$bare_s" -v vm="$veltrim_kib" -v bm="$bare_kib" 'BEGIN {
  printf "\n%-20s %14s %14s %16s %8s\n", "program", "median wall", "time ratio", "peak memory", "ratio"
  printf "%-20s %11.1f ms %13.2fx %12.1f MiB %7.2fx\n", "veltrim", vt * 1000, vt / bt, vm / 1024, vm / bm
  printf "%-20s %11.1f ms %13.2fx\n", "veltrim (no devices)", et * 1000, et / bt
  printf "%-20s %11.1f ms %13.2fx %12.1f MiB %7.2fx\n", "bare_window", bt * 1000, 1, bm / 1024, 1
  printf "budget: 1.15x time, 1.30x memory\n"
}'
