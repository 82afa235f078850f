#!/usr/bin/env bash
# A whole-dashboard count (one query counts all four kinds) of a domain with
# 10,000 users and the few the fixture holds, next to its peer: ldapsearch
# reading the same users (the whole domain subtree, same filter and
# attributes, paged, over StartTLS). Runs are interleaved (ours, the peer,
# ours, ...); wall-time medians and the ratio are printed.
#   OK_FIXTURE_ROOT=<build>/fixtures bench/dashboard/run_dashboard_bench.sh <build folder> [runs]
# Needs the Samba fixture up (tests/fixtures/samba_start.sh). The users are
# made once by bench/directory/run_directory_bench.sh (run here once, quietly).
set -euo pipefail
build=${1:?usage: run_dashboard_bench.sh <build folder> [runs]}
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
root=${OK_FIXTURE_ROOT:-$build/fixtures}
OK_BENCH_RUNS=1 "$here/../directory/run_directory_bench.sh" "$build" 10000 >/dev/null
# shellcheck disable=SC1091
. "$root/samba/env"
export LDAPTLS_CACERT=$CA_FILE
export OK_BENCH_PASSWORD=$ADMIN_PASSWORD
attrs="name msDS-ResultantPSO distinguishedName pwdLastSet userAccountControl badPasswordTime mail"
filter="(&(objectClass=user)(objectCategory=person))"
now_ms() { date +%s%3N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: >"$work/ours"; : >"$work/peer"
for _ in $(seq "$runs"); do
  "$build/bin/dashboard_count_bench" "$HOST" "$ADMIN_USER" - 1 >"$work/run.txt"
  awk '$1 == "one-query" { print $3 }' "$work/run.txt" >>"$work/ours"
  start=$(now_ms)
  ldapsearch -LLL -ZZ -x -H "$LDAP_URI" -D "$ADMIN_UPN" -y <(printf %s "$ADMIN_PASSWORD") -E pr=1000/noprompt \
    -b "$BASE_DN" -s sub "$filter" $attrs >"$work/ldif"
  echo $(( $(now_ms) - start )) >>"$work/peer"
done
users=$(grep -c '^dn:' "$work/ldif")
grep -E "counts equal" "$work/run.txt"
ours=$(median <"$work/ours"); peer=$(median <"$work/peer")
echo "dashboard count ($users users in the domain, $runs interleaved runs):"
echo "  ours: one query counting all four kinds $(paste -sd' ' "$work/ours") ms, median $ours ms"
echo "  peer: ldapsearch of the whole domain subtree $(paste -sd' ' "$work/peer") ms, median $peer ms"
awk -v a="$ours" -v b="$peer" 'BEGIN { printf "  ratio ours/peer %.2f\n", a / b }'
