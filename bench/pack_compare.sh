#!/usr/bin/env bash
# How well and how fast zekpack compresses, beside gzip -9 and xz -9 on the
# same content.  Payloads come from this machine:
#   text      the licence texts under /usr/share/common-licenses, concatenated
#   binary    the first MiB of /usr/bin/cmake
#   sources   this project's src, tools and tests folders
#   headers   the C++ standard library headers (/usr/include/c++/*/bits)
# A single file is compared with gzip and xz of the file; a tree with gzip
# and xz of a tar of it.  Sizes are in bytes.  Speed is in MB/s (10^6 bytes
# per second): the input size over the processor time (user and system) of
# zekpack runs - reading, compressing and writing the archive - less that of
# as many runs that only start and end (zekpack --version), which on a
# small payload would otherwise be most of it.  Processor time rather than
# wall-clock time, so that other load on the machine does not count.
#
#   bench/pack_compare.sh [ZEKPACK] [LEVEL...]     (default: build/zekpack, levels 1 5 9)
#
# Besides the levels, a column for solid archives at the default level (-s).
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
ZEKPACK=$(realpath "${1:-$here/build/zekpack}")
shift
levels=("$@")
[ ${#levels[@]} -eq 0 ] && levels=(1 5 9)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

mkdir -p payload/text payload/binary payload/sources payload/headers
(cd /usr/share/common-licenses &&
  cat GPL-3 LGPL-2.1 MPL-1.1 LGPL-2 GFDL-1.3 GFDL-1.2 GPL-2 MPL-2.0 GPL-1 Apache-2.0 Artistic) >payload/text/text
head -c 1048576 /usr/bin/cmake >payload/binary/binary
(cd "$here" && tar cf - src tools tests) | (cd payload/sources && tar xf -)
bits=$(ls -d /usr/include/c++/*/bits 2>/dev/null | sort -V | tail -1)
[ -n "$bits" ] && cp -r "$bits" payload/headers/

# Processor time (user and system, in seconds) of `count` runs of a command.
cpu_seconds() {
  local count=$1
  shift
  local TIMEFORMAT='%3U %3S'
  { time (for ((i = 0; i < count; i++)); do "$@" >/dev/null || exit 1; done); } 2>time.txt || return 1
  awk '{ print $1 + $2 }' time.txt
}

# Bytes of the payload's content: the file itself, or a tar of the tree.
content() {
  local name=$1
  if [ "$name" = text ] || [ "$name" = binary ]; then
    cat "payload/$name/$name"
  else
    (cd payload && tar cf - "$name")
  fi
}

printf '%-8s %10s %10s %10s' payload input "gzip -9" "xz -9"
for level in "${levels[@]}"; do printf ' %10s %7s' "zekpack -$level" "MB/s"; done
printf ' %10s %7s\n' "-s" "MB/s"

for name in text binary sources headers; do
  [ -n "$(ls -A "payload/$name")" ] || continue
  input=$(content "$name" | wc -c)
  gz=$(content "$name" | gzip -9 | wc -c)
  xzs=$(content "$name" | xz -9 | wc -c)
  printf '%-8s %10d %10d %10d' "$name" "$input" "$gz" "$xzs"
  runs=()
  for level in "${levels[@]}"; do runs+=("-$level"); done
  runs+=("-s")
  for options in "${runs[@]}"; do
    # Enough runs for about 10 MB of input, so that the timer's
    # resolution does not matter.
    count=$(((10000000 + input - 1) / input))
    # shellcheck disable=SC2086
    seconds=$(cpu_seconds "$count" "$ZEKPACK" -q $options -C payload out.zek "$name") || exit 1
    start_up=$(cpu_seconds "$count" "$ZEKPACK" --version) || exit 1
    size=$(wc -c <out.zek)
    speed=$(awk -v b="$input" -v n="$count" -v s="$seconds" -v z="$start_up" \
      'BEGIN { printf "%.1f", b * n / (s - z) / 1e6 }')
    printf ' %10d %7s' "$size" "$speed"
  done
  printf '\n'
done
