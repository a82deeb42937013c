#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# Jobs: CMAKE_BUILD_PARALLEL_LEVEL for the build (read by cmake --build; else
# the build tool's own default) and CTEST_PARALLEL_LEVEL for the tests (else
# one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default
cmake --build --preset default
export QT_QPA_PLATFORM=offscreen
ctest --preset default -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
