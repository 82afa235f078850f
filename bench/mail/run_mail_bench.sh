#!/usr/bin/env bash
# 1,000 reminder-sized mails over STARTTLS with a login to a local SMTP server:
# ours (the alert run's path) against Python's smtplib, on one connection and
# with a new connection for each mail, interleaved in one run. Prints the
# median CPU time (user + system) of each process and the ratios.
#   bench/mail/run_mail_bench.sh <build folder> [count] [runs]
set -euo pipefail
build=${1:?usage: run_mail_bench.sh <build folder> [count] [runs]}
count=${2:-1000}
runs=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'exec 3>&-; wait "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

source "$here/bench_server.sh"

# CPU seconds (user + system, getrusage) of one command.
cpu() {
  /usr/bin/python3 -c '
import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.4f" % (r.ru_utime + r.ru_stime))' "$@"
}
peer() { cpu /usr/bin/python3 "$here/smtplib_bench.py" "$1" "$port" "$count" "$work/cert.pem" \
             "$OK_BENCH_SMTP_USER" "$OK_BENCH_SMTP_PASSWORD"; }
for _ in $(seq "$runs"); do
  cpu "$build/bin/mail_send_bench" "$port" "$count" >>"$work/ours.one"
  peer one >>"$work/peer.one"
  cpu "$build/bin/mail_send_bench" "$port" "$count" each >>"$work/ours.each"
  peer each >>"$work/peer.each"
done
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for mode in one each; do
  ours=$(median <"$work/ours.$mode")
  theirs=$(median <"$work/peer.$mode")
  awk -v m="$mode" -v n="$count" -v a="$ours" -v b="$theirs" -v r="$runs" 'BEGIN {
    printf "%d mails, %s: ours CPU %.3f s, smtplib %.3f s, ratio %.2fx (median of %d)\n",
           n, (m == "one" ? "one connection" : "a new connection each"), a, b, a / b, r }'
done
