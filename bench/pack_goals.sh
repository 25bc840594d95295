#!/usr/bin/env bash
# zekpack's three goals, as rows beside gzip with peak memory (issue 24):
#   1. the default level at most gzip -6's processor time on the 24 MB text,
#      at a size no larger than gzip -6's;
#   2. level 9 at most 0.93 of gzip -9's size on the text and on a tree of
#      sources (the Python standard library's top-level modules and a
#      licence text, packed solid; gzip gets a tar of it), with its time;
#   3. memory under 64 MiB at the default thread count of a machine with
#      many cores: 16 threads (the cap) on 32 files of 1.5 MB.
# bench/compare.sh runs this after its own table, with its text payload.
#
#   bench/pack_goals.sh [-n RUNS] ZEKPACK DEZEK TEXT_FILE
#
# Every command of a row pair runs RUNS times (default 5; level 9 and its
# gzip -9 three times), zekpack and gzip taking turns, so that a busy spell
# on the shared machine slows both alike; cpu_s is the median processor
# time (user and system), wall_s the median wall time, peak_MiB the largest
# resident set of any run (GNU time).  ratio columns are zekpack's figure
# over gzip's of the same row pair: size, processor time, memory.  Every
# archive is checked with `dezek t`, which must say All OK.
set -euo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench/timing.sh
. "$here/timing.sh"

runs=5
while getopts n: opt; do
  case "$opt" in
    n) runs=$OPTARG ;;
    *)
      echo "usage: $0 [-n RUNS] ZEKPACK DEZEK TEXT_FILE" >&2
      exit 2
      ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 3 ] || {
  echo "usage: $0 [-n RUNS] ZEKPACK DEZEK TEXT_FILE" >&2
  exit 2
}
zekpack=$(realpath "$1")
dezek=$(realpath "$2")
text=$(realpath "$3")
slow_runs=$((runs < 3 ? runs : 3))
work=$(mktemp -d "${TMPDIR:-/tmp}/pack_goals.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# The payloads: the text as it is, the tree of sources, and 32 files for
# the thread count's memory.
mkdir -p text sources/sources many
cp "$text" text/text
py=$(ls -d /usr/lib/python3.* 2>/dev/null | sort -V | tail -1)
cp "$py"/*.py sources/sources/
cp /usr/share/common-licenses/GPL-3 sources/sources/LICENSE
tar -C sources --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -cf sources.tar sources
for i in $(seq 1 32); do
  dd if="$text" of="many/f$i" bs=100000 skip="$i" count=15 status=none
done

# Runs a command once; its standard output to FILE; appends
# "wall cpu peak_KiB" to KEY.times.
run_once() {
  local key=$1 output=$2 start end
  shift 2
  start=$EPOCHREALTIME
  /usr/bin/time -f '%U %S %M' -o time.txt "$@" >"$output" 2>"$key.err" || {
    echo "failed: $*" >&2
    cat "$key.err" >&2
    exit 1
  }
  end=$EPOCHREALTIME
  read -r user system peak <time.txt
  awk -v s="$start" -v e="$end" -v u="$user" -v y="$system" -v p="$peak" \
    'BEGIN { printf "%.6f %.2f %d\n", e - s, u + y, p }' >>"$key.times"
}

# Figures of KEY: "wall cpu peak_MiB".
figures() {
  local key=$1
  printf '%s %s %s\n' "$(cut -d' ' -f1 "$key.times" | median)" "$(cut -d' ' -f2 "$key.times" | median)" \
    "$(cut -d' ' -f3 "$key.times" | sort -n | tail -1 | awk '{ printf "%.1f", $1 / 1024 }')"
}

checked() {
  "$dezek" t "$1" | grep -q 'All OK' || {
    echo "dezek t did not say All OK for $1" >&2
    exit 1
  }
}

declare -A size
# A pair: zekpack with OPTIONS on PAYLOAD (a folder under which NAME lies)
# against gzip GZIP_LEVEL of CONTENT, COUNT times each, taking turns.
pair() {
  local key=$1 count=$2 gzip_level=$3 content=$4 payload=$5 name=$6
  shift 6
  rm -f "$key-zek.times" "$key-gz.times"
  for _ in $(seq "$count"); do
    rm -f "$key.zek"
    run_once "$key-zek" /dev/null "$zekpack" -q "$@" "$key.zek" -C "$payload" "$name"
    run_once "$key-gz" "$key.gz" gzip "-$gzip_level" -n -c "$content"
  done
  checked "$key.zek"
  size[$key-zek]=$(stat -c %s "$key.zek")
  size[$key-gz]=$(stat -c %s "$key.gz")
}

pair text5 "$runs" 6 text/text text text -j1
pair text9 "$slow_runs" 9 text/text text text -j1 -9
pair src5 "$runs" 6 sources.tar sources sources -s
pair src9 "$slow_runs" 9 sources.tar sources sources -s -9

# Memory at the default thread count of a machine with 16 or more cores,
# and at this machine's default.
rm -f many16.times manydefault.times
run_once many16 /dev/null "$zekpack" -q -j16 many16.zek -C many .
checked many16.zek
run_once manydefault /dev/null "$zekpack" -q manydefault.zek -C many .
checked manydefault.zek

row() {
  local goal=$1 payload=$2 label=$3 key=$4 ref=$5
  read -r wall cpu peak <<<"$(figures "$key")"
  read -r _ ref_cpu ref_peak <<<"$(figures "$ref")"
  printf '%-6s %-8s %-22s %11d %8.3f %6.2f %8.1f %7s %7s %7s\n' "$goal" "$payload" "$label" "${size[$key]}" \
    "$wall" "$cpu" "$peak" \
    "$(awk -v a="${size[$key]}" -v b="${size[$ref]}" 'BEGIN { printf "%.3f", a / b }')" \
    "$(awk -v a="$cpu" -v b="$ref_cpu" 'BEGIN { printf (b > 0 ? "%.2f" : "-"), (b > 0 ? a / b : 0) }')" \
    "$(awk -v a="$peak" -v b="$ref_peak" 'BEGIN { printf "%.1f", a / b }')"
}

echo
echo "zekpack's goals: $runs runs (level 9 rows $slow_runs), zekpack and gzip taking turns; $(nproc) cores;" \
  "load average $(cut -d' ' -f1 /proc/loadavg)"
echo "text $(stat -c %s text/text) bytes; sources $(stat -c %s sources.tar) bytes as a tar" \
  "($(find sources/sources -type f | wc -l) files); ratio: zekpack over the gzip row below it"
printf '%-6s %-8s %-22s %11s %8s %6s %8s %7s %7s %7s\n' goal payload program bytes wall_s cpu_s peak_MiB \
  size cpu peak
row 1 text "zekpack (default)" text5-zek text5-gz
row 1 text "gzip -6" text5-gz text5-gz
row 2 text "zekpack -9" text9-zek text9-gz
row 2 text "gzip -9" text9-gz text9-gz
row - sources "zekpack -s (default)" src5-zek src5-gz
row - sources "gzip -6 of the tar" src5-gz src5-gz
row 2 sources "zekpack -s -9" src9-zek src9-gz
row 2 sources "gzip -9 of the tar" src9-gz src9-gz
for key in many16 manydefault; do
  read -r wall cpu peak <<<"$(figures "$key")"
  label="zekpack -j16"
  [ "$key" = manydefault ] && label="zekpack (default -j)"
  printf '%-6s %-8s %-22s %11d %8.3f %6.2f %8.1f %7s %7s %7s\n' 3 "32 files" "$label" "$(stat -c %s "$key.zek")" \
    "$wall" "$cpu" "$peak" - - -
done
