#!/usr/bin/env bash
# dezek beside the usual decompressors, on three workloads of real files:
#   text    24,000,000 bytes of Python sources: an uncompressed tar of the
#           *.py files under /usr/lib/python3.11 and /usr/lib/python3
#   binary  24,000,000 bytes of machine code: an uncompressed tar of the
#           programs in /usr/bin and the shared libraries in
#           /usr/lib/x86_64-linux-gnu, taken alternately, none over 4 MiB
#           (one LLVM library alone would otherwise fill the payload)
#   tree    the first 5,000 regular files of /usr/include and /usr/share/doc
#           (about 70 MB), as a folder tree
# dezek unpacks the files of a non-solid archive on a thread per core by
# default; the tree's x and t are also run on one thread (DEZEK_THREADS=1),
# whose ratios to the default show what the threads give.
# text and binary are one payload file each, packed by zekpack (default
# level) and by gzip -6; `dezek t` is timed beside `gzip -dc` and
# `libdeflate-gunzip -c` of the same .gz.  The tree is packed by zekpack
# (non-solid), by `zip -6 -r` and as a tar.gz; `dezek x` into an empty
# folder is timed beside `unzip -d` and `tar -xzf`, and `dezek t` beside
# `unzip -t`.  The output folder is emptied between runs, outside the timing.
# zek runs beside dezek on each: `zek test` by `dezek t`, `zek extract` by
# `dezek x`, and `zek list --json` of the tree's 5,000 entries by `dezek l`;
# their ratios are to the dezek command, so they show what the newer front
# end costs over the older one on the same engine.
#
#   bench/compare.sh [-n RUNS] [BUILD_DIR]
# BUILD_DIR defaults to build-release (the Release folder `make install`
# uses); dezek and zekpack are built there first (cmake --build, which does
# nothing when they are up to date; a folder not yet configured is
# configured as Release without tests, as make install does).  RUNS
# (default 7, or DEZEK_BENCH_RUNS) is how many timed runs each command gets.
# As root, missing tools are installed (scripts/need_packages.sh bench).
# Payloads are made afresh in a temporary folder, or kept in and taken from
# $DEZEK_BENCH_CACHE when set.
#
# After the table, bench/pack_goals.sh gives zekpack's goals as rows beside
# gzip, with peak memory: the default level against gzip -6 on the text,
# level 9 against gzip -9 on the text and on a tree of sources, and memory
# at the default thread count of a machine with many cores.
#
# Each row gives the median wall time of the runs, the unpacked data's MB/s
# at that median, the median processor time (user and system), the largest
# peak resident memory of any run (GNU time's %M), and dezek's wall time,
# processor time and memory divided by that program's: above 1, dezek is
# slower or bigger.  The machine is shared, so one slow run says
# little: the median ignores the outliers, and the programs of a workload
# take turns (A B C A B C ...) so that a busy spell slows them all alike and
# the ratios stay fair even when the absolute times drift.  Wall time comes
# from bash's microsecond clock around the run, since GNU time's %e counts
# hundredths, too coarse for runs of a few tens of milliseconds.  Each
# command is first run once untimed, which checks its result and warms the
# page cache.
set -euo pipefail
export LC_ALL=C  # a decimal point for awk and printf, byte order for sort
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
# shellcheck source=bench/timing.sh
. "$here/timing.sh"

runs=${DEZEK_BENCH_RUNS:-7}
while getopts n: opt; do
  case "$opt" in
    n) runs=$OPTARG ;;
    *)
      echo "usage: $0 [-n RUNS] [BUILD_DIR]" >&2
      exit 2
      ;;
  esac
done
shift $((OPTIND - 1))
case "$runs" in
  '' | *[!0-9]* | 0)
    echo "RUNS must be a positive whole number, not '$runs'" >&2
    exit 2
    ;;
esac
payload_bytes=24000000
tree_files=5000

# The tools timed, and GNU time.  need_packages.sh bench also wants the
# compilers and test libraries, so it is called only when a tool is missing.
for tool in gzip libdeflate-gunzip zip unzip tar awk; do
  command -v "$tool" >/dev/null || { sh "$repo/scripts/need_packages.sh" bench; break; }
done
[ -x /usr/bin/time ] || sh "$repo/scripts/need_packages.sh" bench

build=${1:-$repo/build-release}
mkdir -p "$build"
build=$(cd "$build" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$repo" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DDEZEK_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target dezek zek zekpack >"$work/build.log" 2>&1 || {
  cat "$work/build.log" >&2
  exit 1
}
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
[ "$build_type" = Release ] || echo "warning: $build is a '$build_type' build, not Release" >&2
dezek=$build/dezek
zek=$build/zek
zekpack=$build/zekpack
cd "$work"

# --- Payloads -------------------------------------------------------------

# Paths on standard input, sorted; prints the first ones whose sizes add up
# to BYTES, without a leading slash (the tars are made from /), skipping
# files over MAX bytes and names with anything but plain ASCII letters,
# digits and ._+-/ in them.
first_bytes() {
  local bytes=$1 max=$2
  LC_ALL=C grep '^/[A-Za-z0-9._+/-]*$' | tr '\n' '\0' | xargs -0 stat -c '%s %n' |
    awk -v want="$bytes" -v max="$max" '
      $1 <= max && sum < want { print substr($2, 2); sum += $1 }'
}

# Makes FILE from the list of paths LIST: a tar with no trace of who or
# when, cut to payload_bytes (or repeated up to them, should the files fall
# short).
tar_payload() {
  local list=$1 file=$2
  tar -C / --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner \
    --no-recursion --verbatim-files-from -T "$list" -cf "$file.tar"
  : >"$file"
  while [ "$(stat -c %s "$file")" -lt "$payload_bytes" ]; do cat "$file.tar" >>"$file"; done
  truncate -s "$payload_bytes" "$file"
  rm "$file.tar"
}

make_text() {
  find /usr/lib/python3.11 /usr/lib/python3 -type f -name '*.py' 2>/dev/null | LC_ALL=C sort |
    first_bytes "$payload_bytes" 999999999 >"$1.list"
  tar_payload "$1.list" "$1"
}

make_binary() {
  local programs libraries
  programs=$(find /usr/bin -maxdepth 1 -type f | LC_ALL=C sort)
  libraries=$(find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' | LC_ALL=C sort)
  paste -d '\n' <(echo "$programs") <(echo "$libraries") | sed '/^$/d' |
    first_bytes "$payload_bytes" 4194304 >"$1.list"
  tar_payload "$1.list" "$1"
}

# The tree is kept as a tar of its files, the paths from / kept.
make_tree() {
  find /usr/include /usr/share/doc -type f | LC_ALL=C sort |
    LC_ALL=C grep '^/[A-Za-z0-9._+/-]*$' | awk -v n="$tree_files" 'NR <= n' | sed 's|^/||' >"$1.list"
  tar -C / --no-recursion --verbatim-files-from -T "$1.list" -cf "$1"
}

# Runs make_NAME into FILE, or copies FILE from the cache (made there first
# when it is not yet); either way the list of files it holds ends up in
# NAME.list.  make_NAME FILE writes FILE and its list FILE.list.
payload() {
  local name=$1 file=$2
  if [ -z "${DEZEK_BENCH_CACHE:-}" ]; then
    "make_$name" "$file"
    mv "$file.list" "$name.list"
    return
  fi
  local cached=$DEZEK_BENCH_CACHE/$name-$payload_bytes-$tree_files
  if [ ! -f "$cached" ] || [ ! -f "$cached.list" ]; then
    mkdir -p "$DEZEK_BENCH_CACHE"
    "make_$name" "$cached.part"
    mv "$cached.part.list" "$cached.list"
    mv "$cached.part" "$cached"
  fi
  cp "$cached" "$file"
  cp "$cached.list" "$name.list"
}

mkdir text binary tree
payload text text/text.tar
payload binary binary/binary.tar
payload tree tree.tar
tar -C tree -xf tree.tar
rm tree.tar

declare -A unpacked packed
unpacked[text]=$(stat -c %s text/text.tar)
unpacked[binary]=$(stat -c %s binary/binary.tar)
unpacked[tree]=$(find tree -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
tree_count=$(find tree -type f | wc -l)

# --- Archives -------------------------------------------------------------

for name in text binary; do
  "$zekpack" -q "$name.zek" -C "$name" "$name.tar"
  gzip -6 -n -c "$name/$name.tar" >"$name.tar.gz"
  packed[$name-zek]=$(stat -c %s "$name.zek")
  packed[$name-gz]=$(stat -c %s "$name.tar.gz")
done
"$zekpack" -q tree.zek -C tree usr
(cd tree && zip -6 -r -q ../tree.zip usr)
tar -C tree --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -cf - usr | gzip -6 -n >tree.tar.gz
packed[tree-zek]=$(stat -c %s tree.zek)
packed[tree-zip]=$(stat -c %s tree.zip)
packed[tree-gz]=$(stat -c %s tree.tar.gz)

# --- Commands -------------------------------------------------------------
# Each command has a key: add KEY WORKLOAD ARCHIVE REFERENCE LABEL WORDS...
# where ARCHIVE is its key in packed and REFERENCE the dezek command the
# ratios divide by.  Its words are kept as one string split at a unit
# separator, a byte no path here holds.  Keys in extracts_into_out get an
# empty folder out/ before each run.

declare -A label workload archive reference command
declare -a order
add() {
  local key=$1 load=$2 arc=$3 ref=$4 text=$5
  shift 5
  order+=("$key")
  label[$key]=$text
  workload[$key]=$load
  archive[$key]=$arc
  reference[$key]=$ref
  local IFS=$'\x1f'
  command[$key]="$*"
}
for name in text binary; do
  add "${name}_dezek" "$name" "$name-zek" "${name}_dezek" "dezek t" "$dezek" t "$name.zek"
  add "${name}_zek" "$name" "$name-zek" "${name}_dezek" "zek test" "$zek" test -q "$name.zek"
  add "${name}_gzip" "$name" "$name-gz" "${name}_dezek" "gzip -dc" gzip -dc "$name.tar.gz"
  add "${name}_libdeflate" "$name" "$name-gz" "${name}_dezek" "libdeflate-gunzip -c" \
    libdeflate-gunzip -c "$name.tar.gz"
done
add tree_x tree tree-zek tree_x "dezek x" "$dezek" x tree.zek out/
add tree_x1 tree tree-zek tree_x "dezek x, 1 thread" env DEZEK_THREADS=1 "$dezek" x tree.zek out/
add tree_zek_x tree tree-zek tree_x "zek extract" "$zek" extract -q -C out tree.zek
add tree_unzip tree tree-zip tree_x "unzip -d" unzip -q tree.zip -d out
add tree_tar tree tree-gz tree_x "tar -xzf" tar -C out -xzf tree.tar.gz
add tree_t tree tree-zek tree_t "dezek t" "$dezek" t tree.zek
add tree_t1 tree tree-zek tree_t "dezek t, 1 thread" env DEZEK_THREADS=1 "$dezek" t tree.zek
add tree_zek_t tree tree-zek tree_t "zek test" "$zek" test -q tree.zek
add tree_unzip_t tree tree-zip tree_t "unzip -t" unzip -tq tree.zip
add tree_l tree tree-zek tree_l "dezek l" "$dezek" l tree.zek
add tree_zek_l tree tree-zek tree_l "zek list --json" "$zek" list --json tree.zek
extracts_into_out=" tree_x tree_x1 tree_zek_x tree_unzip tree_tar "

fresh_out() {
  rm -rf out
  mkdir out
}

# Runs command KEY once, its standard output to OUTPUT; appends
# "seconds cpu_seconds peak_KiB" to KEY.times.  cpu_seconds (user and
# system, GNU time's %U and %S in hundredths) is what the run cost the
# machine, which the other work on it does not inflate; wall time does
# include waiting for a core when others hold both.  The timed runs write to /dev/null, as
# the decompressors to standard output would be run to test an archive: a
# file there would time the disk rather than the decoder.
run_once() {
  local key=$1 output=$2 start end words
  IFS=$'\x1f' read -r -a words <<<"${command[$key]}"
  [[ $extracts_into_out == *" $key "* ]] && fresh_out
  # The files the last extraction left in the page cache are written out
  # now, before the clock starts, not in the middle of the next run.
  sync
  start=$EPOCHREALTIME
  /usr/bin/time -f '%e %U %S %M' -o time.txt "${words[@]}" >"$output" 2>"$key.err" || {
    echo "failed: ${words[*]}" >&2
    cat "$key.err" >&2
    exit 1
  }
  end=$EPOCHREALTIME
  read -r _ user system peak <time.txt
  awk -v s="$start" -v e="$end" -v u="$user" -v y="$system" -v p="$peak" \
    'BEGIN { printf "%.6f %.2f %d\n", e - s, u + y, p }' >>"$key.times"
}

# The untimed first run of each command, checked: the tests must pass and
# every extraction must give back the tree byte for byte.
for key in "${order[@]}"; do
  run_once "$key" "$key.out"
  rm "$key.times"
  case "$key" in
    *_dezek | tree_t | tree_t1) grep -q 'All OK' "$key.out" || { echo "${label[$key]} did not say All OK" >&2; exit 1; } ;;
    *_zek | tree_zek_t) [ ! -s "$key.out" ] || { echo "${label[$key]} found problems" >&2; exit 1; } ;;
    tree_zek_l) [ "$(grep -o '"path"' "$key.out" | wc -l)" -ge "$tree_count" ] || { echo "zek list missed entries" >&2; exit 1; } ;;
    tree_x | tree_x1 | tree_zek_x | tree_unzip | tree_tar) diff -r -q tree out >/dev/null || { echo "${label[$key]} did not give back the tree" >&2; exit 1; } ;;
  esac
  rm "$key.out"
done
for name in text binary; do
  cmp -s "$name/$name.tar" <(libdeflate-gunzip -c "$name.tar.gz") || {
    echo "the $name .gz does not give back its payload" >&2
    exit 1
  }
done

load_before=$(cut -d' ' -f1 /proc/loadavg)
for _ in $(seq "$runs"); do
  for key in "${order[@]}"; do run_once "$key" /dev/null; done
done

# --- Table ----------------------------------------------------------------

declare -A seconds cpu peak_mib
for key in "${order[@]}"; do
  seconds[$key]=$(cut -d' ' -f1 "$key.times" | median)
  cpu[$key]=$(cut -d' ' -f2 "$key.times" | median)
  peak_mib[$key]=$(cut -d' ' -f3 "$key.times" | sort -n | tail -1 | awk '{ printf "%.1f", $1 / 1024 }')
done

echo "dezek $($dezek 2>&1 | sed -n 's/^Version \([^,]*\).*/\1/p'), $build ($build_type);" \
  "$(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) cores; load average $load_before -> $(cut -d' ' -f1 /proc/loadavg)"
echo "$runs timed runs of each command, taking turns.  wall_s, cpu_s: medians (cpu = user + system);"
echo "peak_MiB: the largest peak RSS; dezek/...: dezek's figure over the row's (above 1: dezek slower or bigger)"
printf 'text    %10d bytes: Python sources, one tar (%d files)\n' "${unpacked[text]}" "$(wc -l <text.list)"
printf 'binary  %10d bytes: programs and shared libraries, one tar (%d files)\n' \
  "${unpacked[binary]}" "$(wc -l <binary.list)"
printf 'tree    %10d bytes in %d files from /usr/include and /usr/share/doc\n' "${unpacked[tree]}" "$tree_count"
printf 'packed: text %d (zek) %d (gzip -6); binary %d (zek) %d (gzip -6);' \
  "${packed[text-zek]}" "${packed[text-gz]}" "${packed[binary-zek]}" "${packed[binary-gz]}"
printf ' tree %d (zek) %d (zip -6) %d (tar.gz)\n' "${packed[tree-zek]}" "${packed[tree-zip]}" "${packed[tree-gz]}"
echo
printf '%-8s %-20s %9s %8s %7s %6s %8s %10s %10s %10s\n' workload program packed_MB wall_s MB/s cpu_s peak_MiB \
  dezek/wall dezek/cpu dezek/peak
for key in "${order[@]}"; do
  ref=${reference[$key]}
  printf '%-8s %-20s %s\n' "${workload[$key]}" "${label[$key]}" "$(
    awk -v p="${packed[${archive[$key]}]}" -v s="${seconds[$key]}" -v u="${unpacked[${workload[$key]}]}" \
      -v c="${cpu[$key]}" -v m="${peak_mib[$key]}" \
      -v rs="${seconds[$ref]}" -v rc="${cpu[$ref]}" -v rm="${peak_mib[$ref]}" '
      function ratio(a, b) { return b > 0 ? sprintf("%.2f", a / b) : "-" }
      BEGIN {
        printf "%9.2f %8.3f %7.1f %6.2f %8.1f %10s %10s %10s", p / 1e6, s, u / s / 1e6, c, m,
          ratio(rs, s), ratio(rc, c), ratio(rm, m)
      }'
  )"
done

# --- Packing ----------------------------------------------------------------
bash "$here/pack_goals.sh" -n "$runs" "$zekpack" "$dezek" text/text.tar
