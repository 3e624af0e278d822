#!/usr/bin/env bash
# Kills a large save at random moments and checks what it leaves: the target always holds
# the old or the new bytes, whole, and the folder holds no other file. Half of the rounds
# save through unnamed temporaries, half through named ones (as on a file system without
# unnamed files); a named temporary that a kill leaves is this program's own and must be
# gone after the next save into the folder.
# Usage: scripts/killtest.sh [build-dir] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-300}
tool="$build/tests/core/save_loop"
[ -x "$tool" ] || { echo "missing $tool" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/refs" "$work/out"
"$tool" refs "$work/refs"
target="$work/out/run.pcr"
cp "$work/refs/a.pcr" "$target"

failures=0 whole_a=0 whole_b=0
left=(0 0)  # temporaries left by a kill: unnamed rounds, named rounds
for round in $(seq "$rounds"); do
  named=$((round % 2))
  QV_NAMED_TEMPORARIES=$named "$tool" loop "$target" &
  pid=$!
  # Some saves take place first; the kill lands anywhere within one.
  sleep "0.$(printf '%03d' $((20 + RANDOM % 130)))"
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  if cmp -s "$target" "$work/refs/a.pcr"; then
    whole_a=$((whole_a + 1))
  elif cmp -s "$target" "$work/refs/b.pcr"; then
    whole_b=$((whole_b + 1))
  else
    echo "round $round: the target holds neither the old nor the new bytes" >&2
    failures=$((failures + 1))
  fi
  others=$(find "$work/out" -mindepth 1 ! -path "$target" -printf '%f\n')
  if [ -n "$others" ]; then
    if [ "$others" != "$(printf '.qv%s~' "$pid")${others#.qv$pid~}" ] || [ "$(printf '%s\n' "$others" | wc -l)" -ne 1 ]; then
      echo "round $round: left behind: $others" >&2
      failures=$((failures + 1))
    else
      left[$named]=$((left[named] + 1))
      # The killed save's own temporary: the next save removes it.
      QV_NAMED_TEMPORARIES=$named "$tool" once "$target"
      if [ -n "$(find "$work/out" -mindepth 1 ! -path "$target")" ]; then
        echo "round $round: the next save did not remove $others" >&2
        failures=$((failures + 1))
      fi
    fi
  fi
done
echo "kill test: $rounds kills; the target was whole $((whole_a + whole_b)) times (a: $whole_a, b: $whole_b);" \
  "temporaries left: ${left[0]} in unnamed rounds (a kill between link and rename), ${left[1]} in named rounds," \
  "each removed by the next save; $failures failures"
[ "$failures" -eq 0 ]
