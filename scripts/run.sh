#!/usr/bin/env bash
# Sets up, builds and starts the program from its staged folder (embedded SQLite database).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/setup.sh"
"$ROOT/scripts/build.sh"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
cd "$BUILD_DIR/QXPD"
exec ./QXPD "$@"
