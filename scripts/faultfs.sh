#!/usr/bin/env bash
# Saves onto a full file system and a read-only one, each a small tmpfs mounted for the
# purpose, and checks that the old file stays whole, that nothing else is left, and that
# the box names the reason. Mounting needs root: as another user it says it skipped.
# Usage: scripts/faultfs.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tool="$build/tests/core/save_loop"
[ -x "$tool" ] || { echo "missing $tool" >&2; exit 1; }

mnt=$(mktemp -d)
if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o size=64k,mode=0755 tmpfs "$mnt" 2>/dev/null; then
  rmdir "$mnt"
  echo "full-disk and read-only cases skipped: mounting a tmpfs needs root"
  exit 0
fi
trap 'umount "$mnt" 2>/dev/null || true; rmdir "$mnt"' EXIT
failures=0
fail() { echo "faultfs: $*" >&2; failures=$((failures + 1)); }

# Runs one save onto $1; expects it to fail with reason $2 and the folder to hold $3 only.
# A save that failed while writing also says that nothing was saved ($4 = midway).
expect_refused() {
  local target=$1 reason=$2 listing=$3 midway=${4:-} before="" log
  [ -f "$target" ] && before=$(sha256sum < "$target")
  log=$(mktemp)
  local start
  start=$(date +%s%N)
  if QV_NAMED_TEMPORARIES=${named:-0} "$tool" once "$target" 2>"$log"; then
    fail "$target: saved although it should not have been"
  fi
  grep -q "$reason" "$log" || fail "$target: the box does not say '$reason': $(cat "$log")"
  [ -z "$midway" ] || grep -q "Nothing was saved" "$log" || fail "$target: the box does not say that nothing was saved"
  if [ -n "$before" ] && [ "$(sha256sum < "$target")" != "$before" ]; then fail "$target: the old bytes changed"; fi
  local got
  got=$(cd "$(dirname "$target")" && ls -A | sort | tr '\n' ' ')
  [ "$got" = "$listing" ] || fail "$target: the folder holds '$got', expected '$listing'"
  echo "  $(basename "$target")${named:+ (named temporaries: $named)}: refused with '$reason' in $((($(date +%s%N) - start) / 1000000)) ms"
  rm -f "$log"
}

echo "== full disk (64 KiB tmpfs, a save of 350 kB)"
printf 'old bytes\r\n' > "$mnt/run.pcr"
for named in 0 1; do
  expect_refused "$mnt/run.pcr" "No space left on device" "run.pcr " midway
  expect_refused "$mnt/new.pcr" "No space left on device" "run.pcr " midway
done
unset named
# A file with a second name is written in place: the free space is checked first.
ln "$mnt/run.pcr" "$mnt/other.pcr"
expect_refused "$mnt/run.pcr" "No space left on device" "other.pcr run.pcr " midway
cmp -s "$mnt/other.pcr" "$mnt/run.pcr" || fail "the second name no longer shows the file"
rm "$mnt/other.pcr"

echo "== read-only file system"
mount -o remount,ro "$mnt"
expect_refused "$mnt/run.pcr" "Read-only file system" "run.pcr "
expect_refused "$mnt/new.pcr" "Read-only file system" "run.pcr "

[ "$failures" -eq 0 ] || { echo "faultfs: $failures failures" >&2; exit 1; }
echo "faultfs: every case passed"
