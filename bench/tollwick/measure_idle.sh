#!/usr/bin/env bash
# Idle resource use of the scheduler: runs Tollwick on a temporary data root
# with three configured domains and reports its CPU time and resident memory
# over a few minutes, twice:
#   refused - the domains point at SERVER with a wrong password, so every
#             visit ends at the account test (refused once, then not retried
#             for the day) or, with no server there, at the connection attempt;
#   valid   - the domains hold the test DC's working account (the fixtures'
#             DC under OK_FIXTURE_ROOT, or one brought up at
#             OK_TEST_DC_ADDRESS), and their alert is not due (set two hours
#             ahead, or 23:59), so each visit reads the settings and waits.
# No mail is sent in either. Target: CPU time near zero between visits,
# resident memory under 30 MB. Not run by CI.
#
#   bench/tollwick/measure_idle.sh <build folder> [seconds=180] [server=$OK_TEST_DC_ADDRESS]
set -euo pipefail

build=$(realpath "${1:?usage: $0 <build folder> [seconds] [server]}")
seconds=${2:-180}
program="$build/bin/Tollwick"
setup="$build/bin/tollwick_idle_setup"
[ -x "$program" ] || { echo "no $program" >&2; exit 1; }
[ -x "$setup" ] || { echo "build the target tollwick_idle_setup first" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../bench_dc.sh
. "$here/../bench_dc.sh"
# The run's loopback address (OK_TEST_DC_ADDRESS, 127.0.0.1 without it).
server=${3:-$OK_DC_ADDRESS}

pid=""
root=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  [ -n "$root" ] && rm -rf "$root"
  bench_dc_down
}
trap cleanup EXIT

# UTF-16LE text without a byte-order mark, lines joined by LF.
utf16() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE; }

# The alert of a valid domain: not due while the measurement runs.
hour=$(( 10#$(date +%H) + 2 ))
[ "$hour" -gt 23 ] && hour=23

# measure <label> <server> refused|valid
measure() {
  local label=$1 target=$2 kind=$3 name d alert_hour=23
  root=$(mktemp -d)
  [ "$kind" = valid ] && alert_hour=$hour
  for name in ALPHA.LAN BETA.LAN GAMMA.LAN; do
    d="$root/info/$name"
    mkdir -p "$d/AdsSetting" "$d/AdsCheckinfo" "$d/AlertSetting" "$d/EmailSetting" \
             "$d/ScheduleSetting" "$d/TemplateSetting"
    if [ "$kind" = valid ]; then
      OK_BENCH_PASSWORD=$ADMIN_PASSWORD "$setup" "$root" "$name" "$ADMIN_USER" "$target"
    else
      # Line 3 is a stored (scrambled) password that does not match any account.
      utf16 "$name
measure
$(printf '\303\223\303\223\303\223')
$target" > "$d/AdsSetting/AdsSettingFile"
    fi
    utf16 "1" > "$d/AdsCheckinfo/AdsCheckinfofile"
    utf16 "$alert_hour
59
No
Customfalse
30


SampleTemplate1
No
2
5
All" > "$d/AlertSetting/NotificationFile"
  done

  OSTRIK_DATA_DIR="$root" "$program" &
  pid=$!
  sleep 2
  local ticks start_cpu end_cpu max_rss=0 elapsed=0 rss cpu_ms
  ticks=$(getconf CLK_TCK)
  start_cpu=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  while [ "$elapsed" -lt "$seconds" ]; do
    sleep 5
    elapsed=$((elapsed + 5))
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    [ "$rss" -gt "$max_rss" ] && max_rss=$rss
  done
  end_cpu=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
  rm -rf "$root"; root=""
  cpu_ms=$(( (end_cpu - start_cpu) * 1000 / ticks ))
  echo "Tollwick idle over ${seconds}s with 3 $label domains: CPU ${cpu_ms} ms ($(awk "BEGIN {printf \"%.3f\", $cpu_ms / ($seconds * 10)}")% of one core), peak RSS $((max_rss / 1024)) MB ($max_rss kB)"
}

measure "refused" "$server" refused
bench_dc_up "$build" start
measure "valid (alert not due, at $hour:59)" "$HOST" valid
