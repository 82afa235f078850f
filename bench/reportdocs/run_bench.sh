#!/usr/bin/env bash
# The same 10,000-row, 5-column PDF report written by our writer and by
# ReportLab, both its canvas (every line drawn by hand, as ours does) and its
# table layout (platypus Table). Runs are interleaved (ours, canvas, table,
# ours, ...) so a shared machine's load falls on all three alike; medians,
# ratios and the peak memory of each are printed. Then CSV and HTML times and
# the PDF writer's memory at four times the rows (it must not grow).
#
#   bench/reportdocs/run_bench.sh <build folder> [rows] [runs]
set -euo pipefail
build=${1:?usage: run_bench.sh <build folder> [rows] [runs]}
rows=${2:-10000}
runs=${3:-5}
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

bench="$build/bin/reportdocs_bench"
[ -x "$bench" ] || { echo "build the target reportdocs_bench first" >&2; exit 1; }

get() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
for side in ours canvas table; do : >"$out/$side.s"; : >"$out/$side.kb"; done
for _ in $(seq "$runs"); do
  "$bench" "$out/ours" "$rows" pdf >"$out/run.txt"
  get pdf_seconds "$out/run.txt" >>"$out/ours.s"; get peak_kb "$out/run.txt" >>"$out/ours.kb"
  for layout in canvas table; do
    /usr/bin/python3 "$here/reportlab_bench.py" "$out/$layout.pdf" "$rows" "$layout" >"$out/run.txt"
    get reportlab_seconds "$out/run.txt" >>"$out/$layout.s"; get reportlab_peak_kb "$out/run.txt" >>"$out/$layout.kb"
  done
done
ours=$(median <"$out/ours.s"); canvas=$(median <"$out/canvas.s"); table=$(median <"$out/table.s")
echo "PDF, $rows rows x 5 columns, medians of $runs interleaved runs:"
echo "  ours:                $ours s, peak $(median <"$out/ours.kb") kB, $(stat -c %s "$out/ours/bench.pdf") bytes"
echo "  ReportLab canvas:    $canvas s, peak $(median <"$out/canvas.kb") kB"
echo "  ReportLab table:     $table s, peak $(median <"$out/table.kb") kB"
awk -v o="$ours" -v c="$canvas" -v t="$table" \
  'BEGIN { printf "  ratio canvas/ours %.1fx, table/ours %.1fx (ReportLab time per our time)\n", c / o, t / o }'

"$bench" "$out/all" "$rows" all >"$out/all.txt"
"$bench" "$out/pdf4" $((rows * 4)) pdf >"$out/pdf4.txt"
echo "CSV  ours: $(get csv_seconds "$out/all.txt") s;  HTML ours: $(get html_seconds "$out/all.txt") s"
echo "peak memory, PDF only, $((rows * 4)) rows: $(get peak_kb "$out/pdf4.txt") kB"
qpdf --check "$out/ours/bench.pdf" >/dev/null && echo "qpdf --check: ok"
