#!/usr/bin/env bash
# 10,000 users with an expiry, collected by our query and by ldapsearch paging
# through the same attributes, from the same DC in the same run.
#   OK_FIXTURE_ROOT=<build>/fixtures bench/directory/run_directory_bench.sh <build folder> [count]
# Needs the Samba fixture up (tests/fixtures/samba_start.sh). The users are
# added once (about 40 a second) under OU=bench<count>; later runs reuse them.
set -euo pipefail
build=${1:?usage: run_directory_bench.sh <build folder> [count]}
count=${2:-10000}
root=${OK_FIXTURE_ROOT:-$build/fixtures}
# shellcheck disable=SC1091
. "$root/samba/env"
export LDAPTLS_CACERT=$CA_FILE
ou="OU=bench$count,$BASE_DN"
attrs="name msDS-ResultantPSO distinguishedName pwdLastSet userAccountControl badPasswordTime mail"
filter="(&(objectClass=user)(objectCategory=person))"
export OK_BENCH_PASSWORD=$ADMIN_PASSWORD

if ! ldapsearch -LLL -ZZ -x -H "$LDAP_URI" -D "$ADMIN_UPN" -y <(printf %s "$ADMIN_PASSWORD") \
       -b "OU=ready,$ou" -s base dn >/dev/null 2>&1; then
  echo "adding $count users to $ou (once) ..."
  /usr/bin/python3 "$DCCTL" --prefix "$PREFIX" add-ou "$BASE_DN" "bench$count" >/dev/null
  /usr/bin/python3 - "$ou" "$count" <<'PY' | /usr/bin/python3 "$DCCTL" --prefix "$PREFIX" add-users >/dev/null
import json, sys
ou, count = sys.argv[1], int(sys.argv[2])
json.dump([{"ou": ou, "name": "b%d_%06d" % (count, i), "mail": "b%d_%06d@oktest.lan" % (count, i),
            "pwdLastSet": 133500000000000000 + i * 10000000} for i in range(count)], sys.stdout)
PY
  /usr/bin/python3 "$DCCTL" --prefix "$PREFIX" add-ou "$ou" ready >/dev/null
fi

timing=$(mktemp)
trap 'rm -f "$timing"' EXIT
/usr/bin/time -o "$timing" -f "%e %M" "$build/bin/directory_query_bench" "$HOST" "$ADMIN_USER" - "$ou"
read -r ours_s ours_kib <"$timing"

entries=$(/usr/bin/time -o "$timing" -f "%e %M" ldapsearch -LLL -ZZ -x -H "$LDAP_URI" -D "$ADMIN_UPN" \
            -y <(printf %s "$ADMIN_PASSWORD") -b "$ou" -s one -E pr=1000/noprompt "$filter" $attrs \
          | grep -c '^dn:')
read -r theirs_s theirs_kib <"$timing"
echo "ldapsearch: $entries entries in $theirs_s s, peak memory $theirs_kib KiB"
echo "ours (wall, incl. start-up): $ours_s s, peak memory $ours_kib KiB"
awk -v a="$ours_s" -v b="$theirs_s" -v m="$ours_kib" -v n="$count" \
    'BEGIN { printf "ratio ours/ldapsearch: %.2f; our peak memory per user: %.2f KiB\n", (b > 0 ? a / b : 0), m / n }'
