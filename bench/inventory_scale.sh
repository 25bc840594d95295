#!/usr/bin/env bash
# The collection inventory (python3 -m dezek.inventory) on one local worker
# and on two: whole runs, paired, medians, over a generated collection of
# ARCHIVES archives (default 2,000).
#
#   bench/inventory_scale.sh BUILD [ARCHIVES] [RUNS]
#
# BUILD is a build folder with zekpack and the Python package (BUILD/python).
# The collection is 20 distinct archives of Python sources (plain, solid and
# stored ones), each hard-linked under many names: the inventory reads every
# name as an archive of its own, and the collection costs no disk.  Each run
# starts its own local cluster; that start is part of the time, as it is
# for a user.
set -eu
BUILD=$(realpath "$1")
ARCHIVES=${2:-2000}
RUNS=${3:-3}
PY=/usr/bin/python3
[ -x "$PY" ] || PY=python3
export PYTHONPATH="$BUILD/python${PYTHONPATH:+:$PYTHONPATH}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

src=$(ls -d /usr/lib/python3.* 2>/dev/null | sort -V | tail -1)
mkdir -p "$work/tree" "$work/distinct" "$work/collection"
cp "$src"/*.py "$work/tree/"
mapfile -t files < <(cd "$work/tree" && ls | LC_ALL=C sort)
for i in $(seq 0 19); do
  # 100 files from a window that moves with i: about 3 MB each archive,
  # so that the work, not the start of the cluster, is what is timed.
  pick=("${files[@]:$((i * 5 % (${#files[@]} - 100))):100}")
  case $((i % 4)) in
    0 | 1) mode=() ;;
    2) mode=(-s) ;;
    3) mode=(-0) ;;
  esac
  "$BUILD/zekpack" -q -j1 "${mode[@]}" -C "$work/tree" "$work/distinct/a$i.zek" "${pick[@]}"
done
for n in $(seq 0 $((ARCHIVES - 1))); do
  dir="$work/collection/d$((n / 100))"
  mkdir -p "$dir"
  ln "$work/distinct/a$((n % 20)).zek" "$dir/archive$n.zek"
done
echo "collection: $ARCHIVES archives, $(du -sb "$work/distinct" | cut -f1) bytes in 20 distinct ones"

run() { # workers -> wall seconds
  local start end
  start=$(date +%s.%N)
  "$PY" -m dezek.inventory "$work/collection" -o "$work/rows.jsonl" --workers "$1" 2>/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
median() { LC_ALL=C sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

one=() two=()
for r in $(seq 1 "$RUNS"); do
  one+=("$(run 1)")
  two+=("$(run 2)")
done
rows=$(wc -l <"$work/rows.jsonl")
m1=$(printf '%s\n' "${one[@]}" | median)
m2=$(printf '%s\n' "${two[@]}" | median)
printf 'rows written: %d\n' "$rows"
printf '%-10s %10s\n' workers 'median s'
printf '%-10s %10.2f\n' 1 "$m1" 2 "$m2"
printf 'speed-up from one worker to two: %.2fx\n' "$(echo "$m1 / $m2" | bc -l)"
