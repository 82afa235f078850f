#!/usr/bin/env bash
# The daily alert run over COUNT synthetic users (each in the administrators'
# report, reminded, and in the status mail) against its lean peer
# (alert_peer.py: the same users made in Python, and on one connection
# Python's smtplib sending as many mails of the same sizes as the alert run
# sent), both mailing the same local SMTP server; interleaved runs. Prints the
# medians of each process's CPU time (user + system), wall time and peak
# memory, the ratios ours/peer, and the load. With OK_BENCH_EARLIER set to an
# earlier build's alert_run_memory_bench, that one runs in the same rounds as
# a third column (before and after in one session).
#   bench/tollwick/run_alert_cpu_bench.sh <build folder> [count=10000] [runs=5]
set -euo pipefail
build=${1:?usage: run_alert_cpu_bench.sh <build folder> [count] [runs]}
count=${2:-10000}
runs=${3:-5}
here=$(cd "$(dirname "$0")/../mail" && pwd)
earlier=${OK_BENCH_EARLIER:-}
sizes_log=$(mktemp)
export OK_BENCH_SMTP_SIZES=$sizes_log
source "$here/bench_server.sh"
source "$here/../cpu_time.sh"
mv "$sizes_log" "$work/sizes.all"  # the server holds it open: it keeps logging there, and goes with $work

# One run first: the sizes of the mails the alert run sends, for the peer.
"$build/bin/alert_run_memory_bench" "$port" "$count" >/dev/null
cp "$work/sizes.all" "$work/sizes"
echo "load at the start: $(cut -d' ' -f1-3 /proc/loadavg); $(wc -l <"$work/sizes") mails of $(awk '{ s += $1 } END { print s }' "$work/sizes") bytes a run"
for _ in $(seq "$runs"); do
  cpu "$build/bin/alert_run_memory_bench" "$port" "$count" >>"$work/ours"
  cpu /usr/bin/python3 "$here/../tollwick/alert_peer.py" "$port" "$work/cert.pem" "$OK_BENCH_SMTP_USER" \
      "$OK_BENCH_SMTP_PASSWORD" "$count" "$work/sizes" >>"$work/peer"
  if [ -n "$earlier" ]; then cpu "$earlier" "$port" "$count" >>"$work/earlier"; fi
done
col() { cut -d' ' -f"$1" "$2" | median; }
report() {
  awk -v what="$1" -v o="$(col 1 "$2")" -v ow="$(col 2 "$2")" -v om="$(col 3 "$2")" \
      -v p="$(col 1 "$work/peer")" -v pw="$(col 2 "$work/peer")" -v pm="$(col 3 "$work/peer")" 'BEGIN {
    printf "  %-7s CPU %.3f s (peer %.3f s, ratio %.2fx), wall %.3f s (peer %.3f s, %.2fx), peak %d KiB (peer %d KiB)\n",
           what, o, p, o / p, ow, pw, ow / pw, om, pm }'
}
echo "alert run over $count users against its lean peer (medians of $runs interleaved runs):"
report ours "$work/ours"
if [ -n "$earlier" ]; then report earlier "$work/earlier"; fi
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
