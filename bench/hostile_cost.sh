#!/usr/bin/env bash
# Times whole dezek runs (l, t and x) over two hostile archives, to show that
# the work of a run grows with the archive's size and no faster:
#
#   overlap   256 KiB of file headers 13 bytes apart, each claiming a name of
#             65,535 bytes (a walk that read every claimed name would read
#             64 KiB per 13 bytes of archive);
#   longname  about 1 MiB of entries whose names are some 65,000 characters
#             of one-letter folders a\a\a\..., which x has to turn into paths.
#
#   bench/hostile_cost.sh BUILD_DIR
# Output goes to /dev/null; each figure is the best wall time of three runs.
set -euo pipefail
. "$(dirname "$0")/timing.sh"
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# One 13-byte header: check 0xFFFF (read by the header before it as its
# name size), type 0x74, no flags, header size 13, no data, and bytes that
# the header before reads as unpack version 15 and method '0'.
unit=FFFF7400000D00000000000F30
units=$((256 * 1024 / 13))
{
  echo archive
  printf 'raw '
  for ((i = 0; i < units; i++)); do printf '%s' "$unit"; done
  echo
} | "$build/zekbuild" overlap.zek

# 16 entries of 32,496 folders each.
folders=$(for ((i = 0; i < 32496; i++)); do printf 'a\\\\'; done)
{
  echo archive
  for ((i = 10; i < 26; i++)); do echo "file ${folders}f$i text=deep"; done
} | "$build/zekbuild" longname.zek

report() {
  local label=$1 archive=$2
  shift 2
  local best
  best=$(best_of_three "$@")
  printf '%-22s %10d %8.3f\n' "$label" "$(stat -c %s "$archive")" "$best"
}

printf '%-22s %10s %8s\n' "run" "archive" "seconds"
for a in overlap longname; do
  report "dezek l ($a)" $a.zek "$build/dezek" l $a.zek
  report "dezek t ($a)" $a.zek "$build/dezek" t $a.zek
  report "dezek x ($a)" $a.zek bash -c "rm -rf out && '$build/dezek' x $a.zek out/"
done
