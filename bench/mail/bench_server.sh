# Sourced by the mail benchmarks (needs $here): a temporary folder $work, a
# certificate for $OK_BENCH_SMTP_HOST (default: the tests' loopback address,
# OK_TEST_DC_ADDRESS, or 127.0.0.1 without it) that the clients are
# told to trust, and the local SMTP server (STARTTLS with a login) on fd 3.
# Sets $work, $port, $server_pid, OK_BENCH_SMTP_USER, OK_BENCH_SMTP_PASSWORD
# and OSTRIK_SMTP_CA_FILE. When the sourcing script ends, however it ends, the
# server is stopped and $work removed.
# shellcheck source=../../tests/fixtures/common.sh
. "$here/../../tests/fixtures/common.sh"
export OK_BENCH_SMTP_HOST=${OK_BENCH_SMTP_HOST:-$OK_DC_ADDRESS}
server_pid=""
work=$(mktemp -d)
bench_server_stop() {
  exec 3>&-
  if [ -n "$server_pid" ]; then wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap bench_server_stop EXIT

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$OK_BENCH_SMTP_HOST" \
    -addext "subjectAltName=IP:$OK_BENCH_SMTP_HOST" \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
export OK_BENCH_SMTP_USER=bench@oktest.lan
export OK_BENCH_SMTP_PASSWORD="Bench-$(openssl rand -hex 8)"
export OSTRIK_SMTP_CA_FILE=$work/cert.pem

# The server runs until its stdin (our fd 3) closes.
mkfifo "$work/in"
/usr/bin/python3 "$here/bench_smtp_server.py" "$work/cert.pem" "$work/key.pem" "$OK_BENCH_SMTP_USER" \
    "$OK_BENCH_SMTP_PASSWORD" <"$work/in" >"$work/port" 2>"$work/server.log" &
server_pid=$!
exec 3>"$work/in"
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(head -1 "$work/port")
if [ -z "$port" ]; then
  echo "the local SMTP server did not start:" >&2
  cat "$work/server.log" >&2
  exit 1
fi
