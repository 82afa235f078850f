#!/bin/sh
# Writes a 10,000-row, 5-column report as PDF, CSV and HTML with our writers and
# the same PDF with ReportLab, then prints the times, the ratio and the peak
# memory (also of a report four times as long, to show that the PDF writer's
# memory does not grow with the number of pages).
#
#   bench/reportdocs/run_bench.sh <build folder> [rows]
set -eu
build=${1:?build folder}
rows=${2:-10000}
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

bench="$build/bin/reportdocs_bench"
[ -x "$bench" ] || { echo "build the target reportdocs_bench first" >&2; exit 1; }

"$bench" "$out" "$rows" all > "$out/ours.txt"
"$bench" "$out/pdfonly" "$rows" pdf > "$out/pdf1.txt"
"$bench" "$out/pdfonly4" $((rows * 4)) pdf > "$out/pdf4.txt"
/usr/bin/python3 "$here/reportlab_bench.py" "$out/reportlab.pdf" "$rows" > "$out/rl.txt"

get() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }
ours=$(get pdf_seconds "$out/ours.txt")
rl=$(get reportlab_seconds "$out/rl.txt")
echo "rows: $rows x 5 columns"
echo "PDF  ours:      ${ours} s ($(get pdf_pages "$out/ours.txt") pages, $(stat -c %s "$out/bench.pdf") bytes)"
echo "PDF  ReportLab: ${rl} s ($(get reportlab_pages "$out/rl.txt") pages, $(stat -c %s "$out/reportlab.pdf") bytes)"
echo "PDF  speed-up:  $(awk -v a="$rl" -v b="$ours" 'BEGIN { printf "%.1fx", a / b }') (target: at least 10x)"
echo "CSV  ours:      $(get csv_seconds "$out/ours.txt") s"
echo "HTML ours:      $(get html_seconds "$out/ours.txt") s"
echo "peak memory, PDF only, $rows rows:       $(get peak_kb "$out/pdf1.txt") kB"
echo "peak memory, PDF only, $((rows * 4)) rows:       $(get peak_kb "$out/pdf4.txt") kB"
echo "peak memory, all three formats:        $(get peak_kb "$out/ours.txt") kB"
echo "peak memory, ReportLab:                $(get reportlab_peak_kb "$out/rl.txt") kB"
qpdf --check "$out/bench.pdf" > /dev/null && echo "qpdf --check: ok"
