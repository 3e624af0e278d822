#!/usr/bin/env bash
# Start-up to first paint, Quorvane against a bare Qt Widgets window, measured in one run.
# Usage: bench/startup.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-30}
for b in startup_bare startup_quorvane; do [ -x "$build/bench/$b" ] || { echo "missing $build/bench/$b" >&2; exit 1; }; done
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
time_ms() {
  local start end
  start=$(date +%s%N)
  "$1" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}
bare=(); ours=()
for _ in $(seq "$runs"); do
  bare+=("$(time_ms "$build/bench/startup_bare")")
  ours+=("$(time_ms "$build/bench/startup_quorvane")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
mb=$(median "${bare[@]}"); mo=$(median "${ours[@]}")
awk -v b="$mb" -v o="$mo" 'BEGIN { printf "bare Qt window: %.1f ms\nQuorvane:       %.1f ms\nratio:          %.2f\n", b/1000, o/1000, o/b }'
