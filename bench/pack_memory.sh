#!/usr/bin/env bash
# Peak memory of zekpack and dezek on a file far larger than any buffer:
# a file of SIZE bytes (default 1 GiB) made on the fly from the shared
# libraries of this machine, repeated as needed, packed on one thread, then
# tested (`dezek t` must say All OK) and extracted and compared byte for
# byte; then the same file cut into four, packed on all cores.  Prints wall
# time and peak resident memory (MiB) of each run, and fails when a peak
# reaches LIMIT MiB (default 64).
#
#   bench/pack_memory.sh ZEKPACK DEZEK [SIZE [LEVEL [LIMIT]]]
set -euo pipefail
ZEKPACK=$(realpath "$1")
DEZEK=$(realpath "$2")
size=${3:-1073741824}
level=${4:-5}
limit=${5:-64}
work=$(mktemp -d "${TMPDIR:-/tmp}/pack_memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

libraries() { find /usr/lib -type f -name '*.so*' 2>/dev/null | LC_ALL=C sort; }
# As many rounds as it takes; a round ends early once head has enough.
(
  set +o pipefail
  for _ in $(seq 1 64); do libraries | xargs cat 2>/dev/null || break; done | head -c "$size" >big
)
[ "$(stat -c %s big)" -eq "$size" ] || { echo "could not make $size bytes of input" >&2; exit 1; }
mkdir parts
split -n 4 -d big parts/part
echo "input: $(stat -c %s big) bytes, level $level, $(nproc) cores"

failed=0
# Runs a command under GNU time and prints its wall time and peak memory.
measure() {
  local label=$1
  shift
  /usr/bin/time -f '%e %M' -o time.txt "$@" >out.txt
  read -r wall peak <time.txt
  local mib=$((peak / 1024))
  printf '%-34s %8.1f s %6d MiB\n' "$label" "$wall" "$mib"
  [ "$mib" -lt "$limit" ] || { echo "  peak memory reaches $limit MiB" >&2; failed=1; }
}

measure "zekpack -$level -j1 (one file)" "$ZEKPACK" -q "-$level" -j1 one.zek big
echo "  archive: $(stat -c %s one.zek) bytes"
measure "dezek t" "$DEZEK" t one.zek
grep -q 'All OK' out.txt || { echo "  dezek t did not say All OK" >&2; failed=1; }
mkdir x
measure "dezek x" "$DEZEK" x one.zek x/
cmp big x/big && echo "  extracted file is identical"
rm -rf x one.zek

measure "zekpack -$level -j$(nproc) (4 parts)" "$ZEKPACK" -q "-$level" "-j$(nproc)" parts.zek parts
echo "  archive: $(stat -c %s parts.zek) bytes"
measure "dezek t" "$DEZEK" t parts.zek
grep -q 'All OK' out.txt || { echo "  dezek t did not say All OK" >&2; failed=1; }
exit $failed
