#!/usr/bin/env bash
# Configures, builds and runs every test. The test peers (a Samba AD domain
# controller and an SMTP server on the loopback address) are started and
# stopped by the test run itself. Then the format check (scripts/check-format.sh).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OK_BUILD_DIR:-$here/build}"
jobs="$(nproc)"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure --timeout 900 -j "$jobs"
"$here/scripts/check-format.sh"
