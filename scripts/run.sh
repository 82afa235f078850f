#!/usr/bin/env bash
# Builds the programs and starts them: the scheduler in the background and the
# console in the foreground. Data go to OSTRIK_DATA_DIR (default: ~/.local/share/OstrikKestrana).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OK_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOK_BUILD_TESTS=OFF -DOK_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
export OSTRIK_DATA_DIR="${OSTRIK_DATA_DIR:-$HOME/.local/share/OstrikKestrana}"
mkdir -p -m 0700 "$OSTRIK_DATA_DIR"
bin="$build/bin"
if [ -x "$bin/Tollwick" ]; then
  "$bin/Tollwick" >>"$OSTRIK_DATA_DIR/Tollwick.out" 2>&1 &
  echo "Tollwick started (pid $!), data in $OSTRIK_DATA_DIR"
fi
if [ -x "$bin/OstrikKestrana" ]; then
  exec "$bin/OstrikKestrana"
fi
echo "The programs are built in $bin."
