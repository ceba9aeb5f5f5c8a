#!/usr/bin/env bash
# The long version of the crash test: the real program (offscreen) downloads a list from the
# loopback test server and is killed with SIGKILL at a byte of the run drawn from each seed, then
# restarted; the rows it shows must be true of the disk, nothing finished more than a second
# before the kill may be lost, and the next run must complete the list byte for byte without
# leaving part files, journal or temporary autosave behind.
#   bench/crash_soak.sh [--seeds N] [build folder]     (default: 40 seeds, build-test/)
# The build folder must hold the program and tests/test_app (scripts/test builds both).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seeds=40
if [ "${1:-}" = "--seeds" ]; then
    seeds=$2
    shift 2
fi
build=${1:-$root/build-test}
[ -x "$build/tests/test_app" ] && [ -x "$build/kuren" ] ||
    { echo "no test_app or kuren in $build (run scripts/test first)" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export KUREN_CRASH_SEEDS=$seeds
start=$(date +%s)
"$build/tests/test_app" --gtest_filter='CrashRecoveryTest.KillDuringRunLosesNothingFinished' \
    --gtest_output="xml:${TMPDIR:-/tmp}/kuren-crash-soak.xml"
echo "$seeds seeds in $(( $(date +%s) - start )) s; rows done at each kill:"
grep -o 'done_at_kill_[0-9]*" value="[0-9]*"' "${TMPDIR:-/tmp}/kuren-crash-soak.xml" |
    sed 's/done_at_kill_\([0-9]*\)" value="\([0-9]*\)"/  seed \1: \2/'
