#!/usr/bin/env bash
# What the mail ledger costs the alert run: 1,000 reminder-sized mails over
# STARTTLS with a login on one connection to a local SMTP server, without and
# with the ledger (a lookup before each mail, an entry written after each
# acceptance), interleaved. Prints the median wall time and CPU time of each
# and the ratio.
#   bench/mail/run_ledger_bench.sh <build folder> [count] [runs]
set -euo pipefail
build=${1:?usage: run_ledger_bench.sh <build folder> [count] [runs]}
count=${2:-1000}
runs=${3:-7}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/bench_server.sh"

# "<wall seconds> <CPU seconds>" of one command.
measure() {
  /usr/bin/python3 -c '
import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
wall = time.monotonic() - start
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.4f %.4f" % (wall, r.ru_utime + r.ru_stime))' "$@"
}
for _ in $(seq "$runs"); do
  measure "$build/bin/mail_send_bench" "$port" "$count" >>"$work/plain"
  measure "$build/bin/mail_send_bench" "$port" "$count" ledger >>"$work/ledger"
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for column in 1 2; do
  what=$([ "$column" = 1 ] && echo wall || echo CPU)
  a=$(cut -d' ' -f"$column" "$work/plain" | median)
  b=$(cut -d' ' -f"$column" "$work/ledger" | median)
  awk -v w="$what" -v n="$count" -v a="$a" -v b="$b" -v r="$runs" 'BEGIN {
    printf "%d mails, one connection, %s time: without the ledger %.3f s, with it %.3f s, ratio %.3fx (median of %d)\n",
           n, w, a, b, b / a, r }'
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
