#!/usr/bin/env bash
# zekpack on larger inputs beside gzip -6, gzip -9 and xz -6: archive size,
# wall-clock and processor time, and peak resident memory of each whole run
# (GNU time), with one thread and with all of them.
#   text     24 MB of text: the C headers under /usr/include, concatenated
#   binary   16 MB of machine code: the programs in /usr/bin, concatenated
#   sources  the Python standard library's top-level modules and a licence
#            text, as a tree (gzip and xz get a tar of it); packed plain
#            (files in parallel with -j) and solid (-s, one stream)
# Every archive is checked with `dezek t`, which must say All OK.
#
#   bench/pack_scale.sh ZEKPACK DEZEK [LEVEL...]     (default levels 1 5 9)
#
# Peak memory is the largest resident set of the run, in MiB.  A zekpack
# without -j (one thread only) gets one row per level.
set -u
ZEKPACK=$(realpath "$1")
DEZEK=$(realpath "$2")
shift 2
levels=("$@")
[ ${#levels[@]} -eq 0 ] && levels=(1 5 9)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
cores=$(nproc)
threaded=no
"$ZEKPACK" --help 2>&1 | grep -q -- '--threads' && threaded=yes

mkdir -p payload/text payload/binary payload/sources
find /usr/include -type f -name '*.h' 2>/dev/null | LC_ALL=C sort | xargs cat 2>/dev/null |
  head -c 24000000 >payload/text/text
find /usr/bin -maxdepth 1 -type f 2>/dev/null | LC_ALL=C sort | xargs cat 2>/dev/null |
  head -c 16000000 >payload/binary/binary
py=$(ls -d /usr/lib/python3.* 2>/dev/null | sort -V | tail -1)
cp "$py"/*.py payload/sources/
cp /usr/share/common-licenses/GPL-3 payload/sources/LICENSE

# Runs a command under GNU time; prints "wall cpu peak_mib".
measure() {
  /usr/bin/time -f '%e %U %S %M' -o time.txt "$@" >/dev/null 2>err.txt || {
    echo "failed: $*" >&2
    cat err.txt >&2
    return 1
  }
  awk '{ printf "%.2f %.2f %.1f", $1, $2 + $3, $4 / 1024 }' time.txt
}

content() {
  if [ "$1" = sources ]; then (cd payload && tar cf - sources); else cat "payload/$1/$1"; fi
}

row() {
  local name=$1 tool=$2 threads=$3 size=$4 numbers=$5 input=$6
  read -r wall cpu peak <<<"$numbers"
  printf '%-8s %-18s %7s %11d %6.3f %8s %8s %8s\n' "$name" "$tool" "$threads" "$size" \
    "$(awk -v s="$size" -v i="$input" 'BEGIN { print s / i }')" "$wall" "$cpu" "$peak"
}

printf '%-8s %-18s %7s %11s %6s %8s %8s %8s\n' payload tool threads bytes ratio wall_s cpu_s peak_MiB
for name in text binary sources; do
  input=$(content "$name" | wc -c)
  printf '%-8s %-18s %7s %11d\n' "$name" input - "$input"
  content "$name" >content.bin
  for tool in "gzip -6" "gzip -9" "xz -6"; do
    # shellcheck disable=SC2086
    numbers=$(measure sh -c "$tool <content.bin >content.out") || exit 1
    row "$name" "$tool" 1 "$(wc -c <content.out)" "$numbers" "$input"
  done
  modes=("")
  [ "$name" = sources ] && modes=("" "-s")
  for mode in "${modes[@]}"; do
    for level in "${levels[@]}"; do
      thread_runs=(1)
      [ "$threaded" = yes ] && [ "$name" = sources ] && [ -z "$mode" ] && thread_runs=(1 "$cores")
      for threads in "${thread_runs[@]}"; do
        options=(-q "-$level" $mode)
        [ "$threaded" = yes ] && options+=("-j$threads")
        rm -f out.zek
        numbers=$(measure "$ZEKPACK" "${options[@]}" -C payload out.zek "$name") || exit 1
        "$DEZEK" t out.zek | grep -q 'All OK' || { echo "dezek t failed on $name ${options[*]}" >&2; exit 1; }
        row "$name" "zekpack -$level $mode" "$threads" "$(wc -c <out.zek)" "$numbers" "$input"
      done
    done
  done
done
