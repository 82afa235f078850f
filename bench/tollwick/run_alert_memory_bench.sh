#!/usr/bin/env bash
# Peak memory of the daily alert run over 1,000 and 10,000 synthetic users
# (each in the administrators' report, reminded, and in the status mail),
# mailing a local SMTP server; interleaved runs, medians, and the growth per
# user between the two.
#   bench/tollwick/run_alert_memory_bench.sh <build folder> [runs]
set -euo pipefail
build=${1:?usage: run_alert_memory_bench.sh <build folder> [runs]}
runs=${2:-3}
here=$(cd "$(dirname "$0")/../mail" && pwd)
source "$here/bench_server.sh"
source "$here/../cpu_time.sh"

for _ in $(seq "$runs"); do
  for n in 1000 10000; do
    "$build/bin/alert_run_memory_bench" "$port" "$n" | awk '{ print $6 }' >>"$work/peak.$n"
  done
done
small=$(median <"$work/peak.1000")
large=$(median <"$work/peak.10000")
awk -v a="$small" -v b="$large" -v r="$runs" 'BEGIN {
  printf "alert run peak memory: 1,000 users %.1f MB, 10,000 users %.1f MB, growth %.2f KB per user (median of %d)\n",
         a / 1024, b / 1024, (b - a) / 9000, r }'
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
