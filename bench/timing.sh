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
