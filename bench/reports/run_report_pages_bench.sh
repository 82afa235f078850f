#!/usr/bin/env bash
# Generate on a report page against 10,000 users of the test DC, and saving
# the 10,000 rows as PDF, CSV and HTML; then the same with synthetic users
# (no directory), which shows what the page itself costs.
#   OK_FIXTURE_ROOT=<build>/fixtures bench/reports/run_report_pages_bench.sh <build folder> [count]
# Needs the Samba fixture up (tests/fixtures/samba_start.sh). The users are
# added once (about 40 a second) under OU=reportbench<count>; later runs reuse them.
set -euo pipefail
build=${1:?usage: run_report_pages_bench.sh <build folder> [count]}
count=${2:-10000}
root=${OK_FIXTURE_ROOT:-$build/fixtures}
# shellcheck disable=SC1091
. "$root/samba/env"
export LDAPTLS_CACERT=$CA_FILE
ou="OU=reportbench$count,$BASE_DN"
export OK_BENCH_PASSWORD=$ADMIN_PASSWORD

if ! ldapsearch -LLL -ZZ -x -H "$LDAP_URI" -D "$ADMIN_UPN" -y <(printf %s "$ADMIN_PASSWORD") \
       -b "OU=ready,$ou" -s base dn >/dev/null 2>&1; then
  echo "adding $count users to $ou (once) ..."
  /usr/bin/python3 "$DCCTL" --prefix "$PREFIX" add-ou "$BASE_DN" "reportbench$count" >/dev/null
  /usr/bin/python3 - "$ou" "$count" <<'PY' | /usr/bin/python3 "$DCCTL" --prefix "$PREFIX" add-users >/dev/null
import json, sys
ou, count = sys.argv[1], int(sys.argv[2])
json.dump([{"ou": ou, "name": "rb%d_%06d" % (count, i), "mail": "rb%d_%06d@oktest.lan" % (count, i),
            "pwdLastSet": 133500000000000000 + i * 10000000} for i in range(count)], sys.stdout)
PY
  /usr/bin/python3 "$DCCTL" --prefix "$PREFIX" add-ou "$ou" ready >/dev/null
fi

echo "against the DC ($count users):"
"$build/bin/report_pages_bench" "$HOST" "$ADMIN_USER" - "$ou"
echo "synthetic (10000 users, no directory):"
"$build/bin/report_pages_bench"
