#!/usr/bin/env bash
# fuzz/run-all on a stand-in for the extended target, in a scratch copy of the tree whose build
# lists it as its only target: with one job or several, the operation pairs it checks are what
# every fuzzing process ran, and a job that fails fails the run; without the build's list of
# targets it runs nothing. The stand-in runs as libFuzzer does for run-all: each process that
# fuzzes writes its own count at its exit, and a fork-mode parent (-fork=N), which fuzzes
# nothing itself, writes a count of 0 (its workers' go to logs of libFuzzer's own).
#
#   run_all_test.sh RUN_ALL
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ $# -eq 1 ] || fail "usage: run_all_test.sh RUN_ALL"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lexdrill-run-all.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

mkdir -p "$scratch/fuzz/corpus/extended" "$scratch/build-fuzz/fuzz"
cp "$1" "$scratch/fuzz/run-all"
cat >"$scratch/build-fuzz/fuzz/fuzz_extended" <<'STUB'
#!/bin/bash
for argument; do
  [[ $argument == -fork=* ]] && { echo "extended_fuzz: 0 operation pairs" >&2; exit 0; }
done
echo "Done 100 runs in 1 second(s)" >&2
echo "extended_fuzz: 600000 operation pairs" >&2
exit "${STUB_EXIT:-0}"
STUB
chmod +x "$scratch/build-fuzz/fuzz/fuzz_extended"
echo extended >"$scratch/build-fuzz/fuzz/targets"

# Each case: a name; the jobs; the stand-in's exit code; run-all's exit code; a line its
# output must hold.
cases=(
  "one job, too few pairs|1|0|1|ran 600000 operation pairs, fewer than 1000000"
  "two jobs, their pairs added|2|0|0|operation pairs: 1200000"
  "three jobs|3|0|0|operation pairs: 1800000"
  "two jobs that fail|2|1|1|extended failed (exit 1)"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name jobs stub_exit code expected <<<"$entry"
  status=0
  FUZZ_SECONDS=1 FUZZ_JOBS=$jobs STUB_EXIT=$stub_exit \
    bash "$scratch/fuzz/run-all" >"$scratch/out" 2>&1 || status=$?
  [ "$status" -eq "$code" ] || fail "$name: exit $status, expected $code:"$'\n'"$(cat "$scratch/out")"
  grep -qF -- "$expected" "$scratch/out" ||
    fail "$name: no \"$expected\" in:"$'\n'"$(cat "$scratch/out")"
  echo "run_all_test: $name: $expected"
done

rm "$scratch/build-fuzz/fuzz/targets"
status=0
FUZZ_SECONDS=1 bash "$scratch/fuzz/run-all" >"$scratch/out" 2>&1 || status=$?
if [ "$status" -ne 1 ] || ! grep -qF "no $scratch/build-fuzz/fuzz/targets" "$scratch/out" ||
  grep -q '^== ' "$scratch/out"; then
  fail "without the build's list: exit $status:"$'\n'"$(cat "$scratch/out")"
fi
echo "run_all_test: without the build's list of targets, nothing runs"
