#!/usr/bin/env bash
# Builds the programs and starts the console. The console installs and starts
# the scheduler (Tollwick) as a service at every start. Without a display the
# console cannot open its window: the script says so and runs only the
# console's scheduler-service check. Data go to OSTRIK_DATA_DIR (default:
# ~/.local/share/OstrikKestrana; as root /var/lib/OstrikKestrana, which the
# scheduler's own service account can reach).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OK_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOK_BUILD_TESTS=OFF -DOK_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
if [ "$(id -u)" = 0 ]; then
  export OSTRIK_DATA_DIR="${OSTRIK_DATA_DIR:-/var/lib/OstrikKestrana}"
else
  export OSTRIK_DATA_DIR="${OSTRIK_DATA_DIR:-$HOME/.local/share/OstrikKestrana}"
fi
mkdir -p -m 0700 "$OSTRIK_DATA_DIR"
bin="$build/bin"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "The Ostrik Kestrana console needs a desktop session (or ssh -X): no display was found."
  echo "Installing and starting the scheduler service only; data in $OSTRIK_DATA_DIR."
  exec "$bin/OstrikKestrana" --scheduler-service
fi
exec "$bin/OstrikKestrana"
