#!/usr/bin/env bash
# A whole-dashboard count of a domain with 10,000 users (and the few the
# fixture holds): four queries against one, beside a plain user query.
#   OK_FIXTURE_ROOT=<build>/fixtures bench/dashboard/run_dashboard_bench.sh <build folder> [repeat]
# Needs the Samba fixture up (tests/fixtures/samba_start.sh). The users are
# made once by bench/directory/run_directory_bench.sh, which this runs first
# (it prints its own figures too).
set -euo pipefail
build=${1:?usage: run_dashboard_bench.sh <build folder> [repeat]}
repeat=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
root=${OK_FIXTURE_ROOT:-$build/fixtures}
"$here/../directory/run_directory_bench.sh" "$build" 10000
# shellcheck disable=SC1091
. "$root/samba/env"
export LDAPTLS_CACERT=$CA_FILE
export OK_BENCH_PASSWORD=$ADMIN_PASSWORD
/usr/bin/time -f "dashboard bench: %e s wall, peak memory %M KiB" \
  "$build/bin/dashboard_count_bench" "$HOST" "$ADMIN_USER" - "$repeat"
