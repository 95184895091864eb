#!/usr/bin/env bash
# Start-up benchmark: `veltrim` with VELTRIM_QUIT_AFTER_FIRST_FRAME=1 (offscreen, a temporary
# device store, the stand-in library's demo devices) against a bare Qt Widgets window built in the
# same tree, side by side. Reports the median wall time (hyperfine) and the peak resident memory
# (/usr/bin/time -v, median of several runs) of both, and their ratios.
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

hyperfine --warmup 3 --runs "$runs" --style basic \
  --export-csv "$work/times.csv" \
  -n veltrim "$veltrim" \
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
bare_s=$(awk -F, '$1 == "bare_window" { print $4 }' "$work/times.csv")

awk -v vt="$veltrim_s" -v bt="$bare_s" -v vm="$veltrim_kib" -v bm="$bare_kib" 'BEGIN {
  printf "\n%-12s %14s %16s\n", "program", "median wall", "peak memory"
  printf "%-12s %11.1f ms %12.1f MiB\n", "veltrim", vt * 1000, vm / 1024
  printf "%-12s %11.1f ms %12.1f MiB\n", "bare_window", bt * 1000, bm / 1024
  printf "%-12s %13.2fx %15.2fx   (budget 1.15x time, 1.30x memory)\n", "ratio", vt / bt, vm / bm
}'
