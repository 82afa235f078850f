#!/usr/bin/env bash
# Builds the programs and starts the console. The console installs and starts
# the scheduler (Tollwick) as a service at every start. Without a display the
# console cannot open its window: the script says so and runs only the
# console's scheduler-service check.
#
# As root the three programs and what ships with them (help pages, license,
# wait animation) are installed into one system folder, /opt/OstrikKestrana
# (OK_INSTALL_PREFIX), and the console starts from there: the system unit runs
# the scheduler under its own account, which must be able to read its
# program, never one in a home folder. Data go to OSTRIK_DATA_DIR (default:
# /var/lib/OstrikKestrana as root, else ~/.local/share/OstrikKestrana).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OK_BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOK_BUILD_TESTS=OFF -DOK_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
if [ "$(id -u)" = 0 ]; then
  export OSTRIK_DATA_DIR="${OSTRIK_DATA_DIR:-/var/lib/OstrikKestrana}"
  bin="${OK_INSTALL_PREFIX:-/opt/OstrikKestrana}"
  # Readable for the service's account whatever root's umask: the install
  # makes its folders through the umask.
  (umask 022 && cmake --install "$build" --prefix "$bin")
  chmod 0755 "$bin" "$bin/help"
else
  export OSTRIK_DATA_DIR="${OSTRIK_DATA_DIR:-$HOME/.local/share/OstrikKestrana}"
  bin="$build/bin"
fi
mkdir -p -m 0700 "$OSTRIK_DATA_DIR"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "The Ostrik Kestrana console needs a desktop session (or ssh -X): no display was found."
  echo "Installing and starting the scheduler service only; data in $OSTRIK_DATA_DIR."
  exec "$bin/OstrikKestrana" --scheduler-service
fi
exec "$bin/OstrikKestrana"
