# Sourced by the benchmark scripts that compare whole processes (needs $work).
#   cpu <command> [args...]
#       runs the command (its output discarded) and prints "<CPU s> <wall s>
#       <peak KiB>": CPU (user + system) from getrusage, wall time and peak
#       memory from time(1).
#   median
#       the median of the numbers on stdin, one a line.
cpu() {
  /usr/bin/python3 -c '
import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run(["/usr/bin/time", "-o", sys.argv[1], "-f", "%M"] + sys.argv[2:], check=True,
               stdout=subprocess.DEVNULL)
wall = time.monotonic() - start
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.4f %.4f %s" % (r.ru_utime + r.ru_stime, wall, open(sys.argv[1]).read().split()[-1]))' "$work/rss" "$@"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
