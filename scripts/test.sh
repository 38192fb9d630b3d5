#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh"
# The house rules on includes: no loop between units, no include against the layers.
python3 "$ROOT/scripts/include-cycles.py"
"$ROOT/scripts/build.sh"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
export QT_QPA_PLATFORM=offscreen
# Every test makes and removes a program folder of its own, thousands of small
# files in all; in a memory file system that takes a fraction of the time it
# takes on disk. Used when there is one with room to spare and no TMPDIR is set.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ] \
   && [ "$(df -Pk /dev/shm | awk 'NR==2 {print $4}')" -ge 2000000 ]; then
  TEST_TMP="$(mktemp -d /dev/shm/qxpd-tests.XXXXXX)"
  export TMPDIR="$TEST_TMP"
  trap 'rm -rf "$TEST_TMP"' EXIT
fi
cd "$BUILD_DIR"
ctest --output-on-failure -j"$(nproc)" "$@"
