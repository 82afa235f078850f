#!/usr/bin/env bash
# 1,000 reminder-sized mails over STARTTLS with a login to a local SMTP server:
# ours (the alert run's path) against Python's smtplib, on one connection and
# with a new connection for each mail, interleaved in one run. Prints the
# medians of each process's CPU time (user + system), wall time and peak
# memory, and the ratios. ADDRESS is the loopback address the server listens
# on and both clients send to (default: OK_TEST_DC_ADDRESS, or 127.0.0.1
# without it).
#   bench/mail/run_mail_bench.sh <build folder> [count] [runs] [address]
set -euo pipefail
build=${1:?usage: run_mail_bench.sh <build folder> [count] [runs]}
count=${2:-1000}
runs=${3:-5}
if [ -n "${4:-}" ]; then export OK_BENCH_SMTP_HOST=$4; fi
here=$(cd "$(dirname "$0")" && pwd)
source "$here/bench_server.sh"

source "$here/../cpu_time.sh"

peer() { cpu /usr/bin/python3 "$here/smtplib_bench.py" "$1" "$port" "$count" "$work/cert.pem" \
             "$OK_BENCH_SMTP_USER" "$OK_BENCH_SMTP_PASSWORD"; }
for _ in $(seq "$runs"); do
  cpu "$build/bin/mail_send_bench" "$port" "$count" >>"$work/ours.one"
  peer one >>"$work/peer.one"
  cpu "$build/bin/mail_send_bench" "$port" "$count" each >>"$work/ours.each"
  peer each >>"$work/peer.each"
done
col() { cut -d' ' -f"$1" "$2" | median; }
for mode in one each; do
  awk -v m="$mode" -v n="$count" -v r="$runs" \
      -v oc="$(col 1 "$work/ours.$mode")" -v ow="$(col 2 "$work/ours.$mode")" -v om="$(col 3 "$work/ours.$mode")" \
      -v pc="$(col 1 "$work/peer.$mode")" -v pw="$(col 2 "$work/peer.$mode")" -v pm="$(col 3 "$work/peer.$mode")" 'BEGIN {
    printf "%d mails, %s (medians of %d interleaved runs):\n", n, (m == "one" ? "one connection" : "a new connection each"), r
    printf "  CPU   ours %.3f s, smtplib %.3f s, ratio %.2fx\n", oc, pc, oc / pc
    printf "  wall  ours %.3f s, smtplib %.3f s, ratio %.2fx\n", ow, pw, ow / pw
    printf "  peak  ours %d KiB, smtplib %d KiB, ratio %.2fx\n", om, pm, om / pm }'
done
