#!/bin/sh
# Idle resource use of the scheduler: runs Tollwick on a temporary data root
# with three configured domains and reports its CPU time and resident memory
# over a few minutes. Not run by CI.
#
#   bench/tollwick/measure_idle.sh <build folder> [seconds=180] [server=127.0.0.1]
#
# The domains point at SERVER with a wrong password, so every visit ends at
# the account test (refused once, then not retried for the day) or, with no
# server there, at the connection attempt; no mail is sent. Target: CPU time
# near zero between visits, resident memory under 30 MB.
set -eu

build=${1:?usage: $0 <build folder> [seconds] [server]}
seconds=${2:-180}
server=${3:-127.0.0.1}
program="$build/bin/Tollwick"
[ -x "$program" ] || { echo "no $program" >&2; exit 1; }

root=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$root"' EXIT

# UTF-16LE text without a byte-order mark, lines joined by LF.
utf16() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE; }

for name in ALPHA.LAN BETA.LAN GAMMA.LAN; do
    d="$root/info/$name"
    mkdir -p "$d/AdsSetting" "$d/AdsCheckinfo" "$d/AlertSetting" "$d/EmailSetting" \
             "$d/ScheduleSetting" "$d/TemplateSetting"
    # Line 3 is a stored (scrambled) password that does not match any account.
    utf16 "$name
measure
$(printf '\303\223\303\223\303\223')
$server" > "$d/AdsSetting/AdsSettingFile"
    utf16 "1" > "$d/AdsCheckinfo/AdsCheckinfofile"
    utf16 "23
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
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
start_cpu=$(cpu_ticks)
max_rss=0
elapsed=0
while [ "$elapsed" -lt "$seconds" ]; do
    sleep 5
    elapsed=$((elapsed + 5))
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
    [ "$rss" -gt "$max_rss" ] && max_rss=$rss
done
end_cpu=$(cpu_ticks)
cpu_ms=$(( (end_cpu - start_cpu) * 1000 / ticks ))
echo "Tollwick idle over ${seconds}s with 3 domains: CPU ${cpu_ms} ms ($(awk "BEGIN {printf \"%.3f\", $cpu_ms / ($seconds * 10)}")% of one core), peak RSS $((max_rss / 1024)) MB ($max_rss kB)"
