#!/usr/bin/env bash
# Checks that every C++ file of the project is formatted as .clang-format says
# (the check is clang-format 14's, the one Debian 12 ships). Prints each file
# that differs and exits 1; fix them with `clang-format -i <file>`.
# Without clang-format on the machine it says so and skips (exit 0): the check
# is a habit, not something the build needs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

tool=""
for candidate in "${CLANG_FORMAT:-}" clang-format-14 clang-format; do
  if [ -n "$candidate" ] && command -v "$candidate" >/dev/null 2>&1; then
    tool="$candidate"
    break
  fi
done
if [ -z "$tool" ]; then
  echo "check-format: clang-format is not installed, format check skipped (scripts/install-deps.sh installs it)"
  exit 0
fi

# The project's own C++ files: the tracked ones in a checkout, else every one
# under the source folders.
files=()
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do files+=("$f"); done \
    < <(git -C "$here" ls-files -z -- '*.cpp' '*.h')
else
  while IFS= read -r -d '' f; do files+=("$f"); done \
    < <(find src tests bench tools -type f \( -name '*.cpp' -o -name '*.h' \) -print0 2>/dev/null)
fi

[ ${#files[@]} -ne 0 ] || { echo "check-format: no C++ files found"; exit 0; }
# One run over every file; each violation is reported as "<file>:<line>:<col>: error: ...".
report="$(printf '%s\0' "${files[@]}" | xargs -0 "$tool" --style=file --dry-run -Werror 2>&1)" && status=0 || status=$?
failing=()
while IFS= read -r f; do
  [ -n "$f" ] && failing+=("$f")
done < <(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*clang-format-violations.*$/\1/p' | sort -u)
if [ "$status" -ne 0 ] && [ ${#failing[@]} -eq 0 ]; then
  echo "check-format: $tool failed:"
  printf '%s\n' "$report"
  exit 1
fi

if [ ${#failing[@]} -ne 0 ]; then
  echo "check-format: ${#failing[@]} file(s) not formatted as .clang-format says ($("$tool" --version | head -n1)):"
  printf '  %s\n' "${failing[@]}"
  echo "check-format: run clang-format -i on them"
  exit 1
fi
echo "check-format: ${#files[@]} C++ files formatted"
