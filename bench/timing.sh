# shellcheck shell=bash
# Sourced by the benchmark scripts that time whole runs.

# The best wall time, in seconds, of three runs of a command.  Its output
# and exit status are not looked at: hostile inputs end with errors on
# purpose, and only the time is wanted.
best_of_three() {
  local best=999 s e t
  for _ in 1 2 3; do
    s=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc)
    best=$(echo "if ($t < $best) $t else $best" | bc)
  done
  echo "$best"
}

# The median of the numbers on standard input, one a line (the mean of the
# two middle ones when there is an even count).  On a shared machine a run
# is now and then slowed by other work; the median leaves such runs out
# where a mean would not.
median() {
  LC_ALL=C sort -g | awk '{ v[NR] = $1 } END {
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
