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

# Paired runs, ours and ldapsearch one after the other, RUNS times; the CPU
# time (user + system, in microseconds from getrusage) and the peak memory of
# each whole process are compared by their medians. ldapsearch prints every
# entry (to /dev/null), we keep every record, as the scheduler does.
runs=${OK_BENCH_RUNS:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Runs a command, its output to the file named first; prints its CPU seconds
# (getrusage, microseconds) and its peak KiB (from time(1), which starts it
# without a copy of a larger process before it).
measure() {
  /usr/bin/python3 - "$work/rss" "$@" <<'PY'
import resource, subprocess, sys
with open(sys.argv[2], "wb") as out:
    subprocess.run(["/usr/bin/time", "-o", sys.argv[1], "-f", "%M"] + sys.argv[3:], stdout=out,
                   close_fds=False, check=True)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.4f %s" % (r.ru_utime + r.ru_stime, open(sys.argv[1]).read().split()[-1]))
PY
}
: >"$work/ours"; : >"$work/theirs"; : >"$work/query"
for _ in $(seq "$runs"); do
  measure "$work/ours.out" "$build/bin/directory_query_bench" "$HOST" "$ADMIN_USER" - "$ou" >>"$work/ours"
  awk '{ for (i = 1; i < NF; ++i) if ($i == "query-cpu") print $(i + 1) }' "$work/ours.out" >>"$work/query"
  measure "$work/ldif" ldapsearch -LLL -ZZ -x -H "$LDAP_URI" -D "$ADMIN_UPN" -y <(printf %s "$ADMIN_PASSWORD") \
      -b "$ou" -s one -E pr=1000/noprompt "$filter" $attrs >>"$work/theirs"
done
# The same query of an OU without users: what the connection itself takes.
measure "$work/empty.out" "$build/bin/directory_query_bench" "$HOST" "$ADMIN_USER" - "OU=ready,$ou" >"$work/empty"
entries=$(grep -c '^dn:' "$work/ldif")
cat "$work/ours.out"
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ours_cpu=$(cut -d' ' -f1 "$work/ours" | median)
ours_kib=$(cut -d' ' -f2 "$work/ours" | median)
query_cpu=$(median <"$work/query")
theirs_cpu=$(cut -d' ' -f1 "$work/theirs" | median)
theirs_kib=$(cut -d' ' -f2 "$work/theirs" | median)
empty_kib=$(cut -d' ' -f2 "$work/empty")
records_kib=$(awk '{ for (i = 1; i < NF; ++i) if ($i == "records") print $(i + 1) }' "$work/ours.out")
echo "ldapsearch: $entries entries; CPU $theirs_cpu s, peak memory $theirs_kib KiB (median of $runs)"
echo "ours:       CPU $ours_cpu s (the query alone, without the process start: $query_cpu s), peak memory $ours_kib KiB (median of $runs); with no users $empty_kib KiB; the records kept ${records_kib:-?} KiB"
before_kib=$(awk '{ for (i = 1; i < NF; ++i) if ($i == "query") { v = $(i + 1); gsub(/,/, "", v); print v } }' "$work/ours.out")
awk -v a="$ours_cpu" -v b="$theirs_cpu" -v m="$ours_kib" -v t="$theirs_kib" -v r="${records_kib:-0}" \
    -v e="$empty_kib" -v s="${before_kib:-0}" -v n="$count" -v q="$query_cpu" 'BEGIN {
    printf "ratio ours/ldapsearch: CPU %.2fx (the query alone %.2fx), peak memory %.2fx\n",
           (b > 0 ? a / b : 0), (b > 0 ? q / b : 0), (t > 0 ? m / t : 0)
    printf "our memory beyond the kept records: %.3f KiB a user, plus %d KiB for the connection (TLS, libldap)\n",
           (m - e - r) / n, e - s
    printf "  (the same spread over the users, as first measured: %.2f KiB a user)\n", (m - s - r) / n
}'
