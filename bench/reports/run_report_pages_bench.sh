#!/usr/bin/env bash
# Generate on a report page against the users of one OU of the test DC, next
# to its peer, ldapsearch reading the same OU with the same attributes (both
# paged, over StartTLS). Runs are interleaved (ours, the peer, ours, ...);
# medians and the ratio are printed, and the longest gap of the window's
# event loop during Generate ("longest_gap_ms <n>", target <= 100 ms) beside
# the control: the longest gap of an idle event loop over the same time in
# the same run ("idle_gap_ms <n>"). When the control's gap is as long, the
# machine stalled, not the page.
#
#   run_report_pages_bench.sh <build folder> [count] [runs]
#       against the Samba fixture that is up (OK_FIXTURE_ROOT, default
#       <build>/fixtures); then the saves, and interleaved synthetic runs
#       (no directory) of 10,000 and 100,000 users.
#   run_report_pages_bench.sh --synthetic <build folder> [runs]
#       only the interleaved synthetic runs (no directory at all).
#   run_report_pages_bench.sh --slow-directory <build folder> [runs]
#       brings up what it needs: the fixtures' DC at OK_TEST_DC_ADDRESS
#       (unless one is up), 300 users, and the test proxy holding each of the
#       DC's replies 300 ms, listening on OK_TEST_DC_ADDRESS as well; both
#       sides go through the proxy. The proxy passes requests on at once, also
#       while it holds a reply, as a slow link does (requests sent together
#       travel together); OK_BENCH_PROXY_SERIAL=1 makes it read the next
#       request only after the held reply went.
#
# The users are added once (about 40 a second) under OU=reportbench<count>;
# later runs against the same DC reuse them (a DC this script brings up is
# provisioned afresh, so they are added again).
set -euo pipefail
slow=0 synthetic=0
if [ "${1:-}" = "--slow-directory" ]; then
  slow=1
  shift
elif [ "${1:-}" = "--synthetic" ]; then
  synthetic=1
  shift
fi
build=$(realpath "${1:?usage: run_report_pages_bench.sh [--slow-directory|--synthetic] <build folder> [count] [runs]}")
if [ $slow = 1 ] || [ $synthetic = 1 ]; then
  count=300
  runs=${2:-5}
else
  count=${2:-10000}
  runs=${3:-5}
fi
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../../tests/fixtures
# shellcheck source=../bench_dc.sh
. "$here/../bench_dc.sh"

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
value() { awk -v k="$1" '$1 == k {print $2}' <<<"$2"; }
synthetic_runs() {
  echo "synthetic (no directory), $runs interleaved runs of 10000 and 100000 users:"
  declare -A sgaps sidles sms
  for run in $(seq 1 "$runs"); do
    for n in 10000 100000; do
      out=$("$build/bin/report_pages_bench" --generate-only --users "$n")
      sgaps[$n]+=" $(value longest_gap_ms "$out")"
      sidles[$n]+=" $(value idle_gap_ms "$out")"
      sms[$n]+=" $(value generate_ms "$out")"
      echo "  $n users, run $run: longest_gap_ms $(value longest_gap_ms "$out") idle_gap_ms $(value idle_gap_ms "$out")"
    done
  done
  for n in 10000 100000; do
    # shellcheck disable=SC2086
    echo "  $n users: Generate median $(median ${sms[$n]}) ms; longest_gap_ms median $(median ${sgaps[$n]}) (runs:${sgaps[$n]}), idle_gap_ms median $(median ${sidles[$n]}) (runs:${sidles[$n]})"
  done
}

cleanup() {
  if [ -n "${proxy_pid:-}" ]; then
    exec {proxy_in}>&- 2>/dev/null || true
    wait "$proxy_pid" 2>/dev/null || true
  fi
  bench_dc_down
  if [ -n "${runtime_dir:-}" ]; then rm -rf "$runtime_dir"; fi
}
trap cleanup EXIT
# The offscreen window wants a runtime folder; one of our own when the session has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime_dir=$(mktemp -d)
  export XDG_RUNTIME_DIR=$runtime_dir
fi

if [ $synthetic = 1 ]; then
  synthetic_runs
  exit 0
fi
if [ $slow = 1 ]; then bench_dc_up "$build" start; else bench_dc_up "$build"; fi
export OK_BENCH_PASSWORD=$ADMIN_PASSWORD
ou="OU=reportbench$count,$BASE_DN"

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

server=$HOST
uri=$LDAP_URI
if [ $slow = 1 ]; then
  proxy_mode=(--requests-at-once)
  if [ "${OK_BENCH_PROXY_SERIAL:-0}" = 1 ]; then proxy_mode=(); fi
  coproc PROXY { /usr/bin/python3 "$fixtures/tcp_proxy.py" --target "$HOST:389" --listen "$HOST" --delay-ms 300 \
      "${proxy_mode[@]}" 2>/dev/null; }
  proxy_pid=$PROXY_PID
  proxy_in=${PROXY[1]}
  read -r word port <&"${PROXY[0]}"
  [ "$word" = PORT ] || { echo "the test proxy did not start" >&2; exit 1; }
  server=$HOST:$port
  uri=ldap://$HOST:$port
  echo "through the test proxy at $server, each reply held 300 ms"
fi

now_ms() { date +%s%3N; }
# Both sides bind as user@domain, the form the console's first-run page stores.
ours=() peers=() gaps=() idles=() rows=""
for run in $(seq 1 "$runs"); do
  out=$("$build/bin/report_pages_bench" --generate-only "$server" "$ADMIN_UPN" - "$ou")
  ours+=("$(value generate_ms "$out")")
  gaps+=("$(value longest_gap_ms "$out")")
  idles+=("$(value idle_gap_ms "$out")")
  echo "run $run: longest_gap_ms ${gaps[-1]} idle_gap_ms ${idles[-1]}"
  rows="$(value rows "$out") rows, same as the blocking query: $(value same_rows "$out")"
  start=$(now_ms)
  ldapsearch -LLL -ZZ -x -H "$uri" -D "$ADMIN_UPN" -y <(printf %s "$ADMIN_PASSWORD") -E pr=1000/noprompt \
    -b "$ou" -s one "(&(objectClass=user)(objectCategory=person))" \
    name msDS-ResultantPSO distinguishedName pwdLastSet userAccountControl badPasswordTime mail >/dev/null
  peers+=("$(( $(now_ms) - start ))")
done

m_ours=$(median "${ours[@]}")
m_peer=$(median "${peers[@]}")
echo "Generate ($count users of one OU, $runs interleaved runs): $rows"
echo "  ours: Generate ${ours[*]} ms, median $m_ours ms"
echo "  peer: ldapsearch of the same OU ${peers[*]} ms, median $m_peer ms"
awk -v a="$m_ours" -v b="$m_peer" 'BEGIN {printf "  ratio ours/peer %.2f\n", a / b}'
echo "  longest event-loop gap per run: ${gaps[*]} ms, median $(median "${gaps[@]}") ms"
echo "  idle loop's longest gap (control): ${idles[*]} ms, median $(median "${idles[@]}") ms"
echo "longest_gap_ms $(printf '%s\n' "${gaps[@]}" | sort -n | tail -1) idle_gap_ms $(printf '%s\n' "${idles[@]}" | sort -n | tail -1)"

if [ $slow = 0 ]; then
  echo "saves after one Generate, against the DC:"
  "$build/bin/report_pages_bench" "$server" "$ADMIN_UPN" - "$ou" | grep -v '^[a-z_]* [0-9a-z]*$'
  synthetic_runs
fi
