#!/usr/bin/env bash
# 1,000 reminder-sized mails sent one by one to a local SMTP server, by our
# SMTP core and by msmtp (the same messages, the same server, the same run).
#   bench/mail/run_mail_bench.sh <build folder> [count]
set -euo pipefail
build=${1:?usage: run_mail_bench.sh <build folder> [count]}
count=${2:-1000}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'exec 3>&-; wait "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT

# The server runs until its stdin (our fd 3) closes.
mkfifo "$work/in"
/usr/bin/python3 "$here/bench_smtp_server.py" <"$work/in" >"$work/port" &
server_pid=$!
exec 3>"$work/in"
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(head -1 "$work/port")

"$build/bin/mail_send_bench" core "$port" "$count" "$work/eml"
"$build/bin/mail_send_bench" job "$port" "$count"

start=$(date +%s.%N)
failed=0
for f in "$work"/eml/*.eml; do
  n=$(basename "$f" .eml); n=$((10#$n))
  msmtp --host=127.0.0.1 --port="$port" --tls=off --auth=off --from=tollwick@oktest.lan \
        "user$n@oktest.lan" <"$f" || failed=$((failed + 1))
done
end=$(date +%s.%N)
awk -v n="$count" -v s="$start" -v e="$end" -v f="$failed" \
    'BEGIN { printf "msmtp: %d mails in %.3f s = %.1f mails/s (%d failed)\n", n, e - s, n / (e - s), f }'
