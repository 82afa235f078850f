#!/usr/bin/env bash
# CSV and HTML report files written by our writers against dd writing the same
# number of bytes into the same folder, and against a same-work peer: Python
# writing the same rows as UTF-16 with fsync and rename
# (python_export_bench.py). Interleaved in one run (the machine may be
# shared: the ratios count, not the seconds). Prints the medians of the
# paired runs, the ratios, and the peak memory beyond the table itself.
#
#   bench/reportdocs/run_export_bench.sh <build folder> [rows] [runs]
set -euo pipefail
build=${1:?usage: run_export_bench.sh <build folder> [rows] [runs]}
rows=${2:-40000}
runs=${3:-9}
here=$(cd "$(dirname "$0")" && pwd)
bench="$build/bin/reportdocs_bench"
[ -x "$bench" ] || { echo "build the target reportdocs_bench first" >&2; exit 1; }
out=$(mktemp -d "${TMPDIR:-/tmp}/okexport.XXXXXX")
trap 'rm -rf "$out"' EXIT

get() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }
# Seconds dd took by its own clock (no process start-up, like ours).
dd_seconds() {
    dd if=/dev/zero of="$out/dd.bin" bs=1M count="$1" iflag=count_bytes $2 2>&1 \
        | awk '/copied/ { for (i = 1; i <= NF; ++i) if ($i == "s," || $i == "s") { print $(i - 1); exit } }'
    rm -f "$out/dd.bin"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for format in csv html; do
    : >"$out/ours.$format"; : >"$out/dd.$format"; : >"$out/ddsync.$format"; : >"$out/py.$format"
    for _ in $(seq "$runs"); do
        "$bench" "$out" "$rows" "$format" >"$out/run.txt"
        get "${format}_seconds" "$out/run.txt" >>"$out/ours.$format"
        bytes=$(stat -c %s "$out/bench.$format")
        dd_seconds "$bytes" "" >>"$out/dd.$format"
        dd_seconds "$bytes" "conv=fsync" >>"$out/ddsync.$format"
        /usr/bin/python3 "$here/python_export_bench.py" "$out/bench.$format" "$out/py.out" \
            | awk '$1 == "python_seconds" { print $2 }' >>"$out/py.$format"
        get peak_kb "$out/run.txt" >"$out/peak.$format"
    done
    "$bench" "$out" "$rows" table >"$out/run.txt"
    table_kb=$(get peak_kb "$out/run.txt")
    ours=$(median <"$out/ours.$format")
    dd=$(median <"$out/dd.$format")
    ddsync=$(median <"$out/ddsync.$format")
    py=$(median <"$out/py.$format")
    awk -v f="$format" -v r="$rows" -v b="$bytes" -v o="$ours" -v d="$dd" -v s="$ddsync" -v y="$py" \
        -v p="$(cat "$out/peak.$format")" -v t="$table_kb" 'BEGIN {
        mb = b / 1e6
        printf "%-4s %d rows, %.1f MB: ours %.1f MB/s (%.4f s), dd %.1f MB/s, dd+fsync %.1f MB/s; ours/dd = 1/%.1f, ours/dd+fsync = 1/%.1f\n",
               toupper(f), r, mb, mb / o, o, mb / d, mb / s, o / d, o / s
        printf "     same-work peer, Python UTF-16 + fsync + rename: %.4f s; ours/python = %.2f\n", y, o / y
        printf "     peak memory %d kB, of which the table alone %d kB: %+d kB for writing\n", p, t, p - t
    }'
done
