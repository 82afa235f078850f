#!/usr/bin/env bash
# Installs the build into a fresh prefix, checks that the programs, the help
# pages, license.rtf and the wait animation are there, and that the installed
# console starts the installed scheduler (the process backend) from there.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
data="$(mktemp -d)"
scheduler=""
cleanup() {
  if [ -n "$scheduler" ]; then kill -KILL "$scheduler" 2>/dev/null || true; fi
  # A scheduler started from the fresh prefix but not found by its lock is ended too.
  for process in /proc/[0-9]*; do
    if [ "$(readlink "$process/exe" 2>/dev/null)" = "$prefix/Tollwick" ]; then
      kill -KILL "${process#/proc/}" 2>/dev/null || true
    fi
  done
  rm -rf "$prefix" "$data"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for program in OstrikKestrana Tollwick Quillary; do
  [ -x "$prefix/$program" ] || fail "$program is not installed in $prefix"
done
[ -f "$prefix/license.rtf" ] || fail "license.rtf is not installed"
for clip in "$build"/bin/*.gif; do
  [ -f "$prefix/$(basename "$clip")" ] || fail "the wait animation $(basename "$clip") is not installed"
done
[ "$(cd "$build/bin/help" && ls)" = "$(cd "$prefix/help" && ls)" ] || fail "the help pages differ from the build's"
[ -n "$(ls "$prefix/help")" ] || fail "no help pages"

# The installed console, without a display, sets up the scheduler from its own folder.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM OSTRIK_DATA_DIR="$data" OK_SERVICE_BACKEND=process \
  "$prefix/OstrikKestrana" --scheduler-service >/dev/null 2>&1 || fail "the installed console did not start the scheduler"
inode="$(stat -c %i "$data/Tollwick.lock")" || fail "the scheduler made no lock in the data root"
scheduler="$(awk -v inode="$inode" '$2 == "FLOCK" { split($6, id, ":"); if (id[3] == inode) print $5 }' /proc/locks | head -n 1)"
[ -n "$scheduler" ] || fail "no scheduler holds the data root's lock"
[ "$(readlink "/proc/$scheduler/exe")" = "$prefix/Tollwick" ] || fail "the scheduler does not run from $prefix"
kill -TERM "$scheduler"
echo "installed and started from $prefix"
