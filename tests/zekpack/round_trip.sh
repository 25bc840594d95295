#!/usr/bin/env bash
# zekpack, then dezek x, over a tree of real files from this machine: texts,
# programs, this project's own sources, a thousand small files, files over
# 1 MB, empty files and folders, names with and without capitals and with
# UTF-8 letters, executable, private, read-only and set-user-id files, and
# set dates.  The extracted tree must equal the original (diff -r), its
# files must have the original's permission bits (never set-user-id) and
# modification times (to the format's two seconds), and so must its folders
# with entries of their own (lower-case ASCII names); `dezek t` must say
# "All OK".
#
#   round_trip.sh ZEKPACK DEZEK [MODE...]
#
# Modes: plain, solid, volumes, small-volumes, solid-volumes, store,
# level1, level9, solid-level9 and level8-volumes (all by default): the
# last four run the fastest level and the planned parse of levels 8 and 9,
# plain, solid and across volumes.
set -u
ZEKPACK=$(realpath "$1")
DEZEK=$(realpath "$2")
shift 2
modes=("$@")
[ ${#modes[@]} -eq 0 ] &&
  modes=(plain solid volumes small-volumes solid-volumes store level1 level9 solid-level9 level8-volumes)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# Times are kept in local time; one without daylight saving time makes no
# hour ambiguous.  The umask decides which modes an MS-DOS entry carries.
export TZ=UTC0
umask 022

# dezek's output without its banner.
dezek() { "$DEZEK" "$@" | tail -n +4; return "${PIPESTATUS[0]}"; }

# The tree.  Copies of system files stay small enough for a quick run.
mkdir -p tree/texts tree/programs tree/sources tree/small "tree/Mixed Case/Sub" "tree/empty folder/inner"
cp /usr/share/common-licenses/* tree/texts/ 2>/dev/null
head -c 1100000 /usr/bin/bash >tree/programs/bash
cp /usr/bin/ls tree/programs/ls
(cd "$source_dir" && tar cf - src) | (cd tree/sources && tar xf -)
# A thousand small files in one process: a fork per file would take longer
# than the rest of the run.
awk -v root=tree/small '
  { text = text $0 "\n" }
  END {
    for (d = 1; d <= 40; d++) {
      system("mkdir -p " root "/d" d)
      for (f = 1; f <= 25; f++) {
        name = root "/d" d "/f" f ".txt"
        printf "%s", substr(text, 1 + (d * 13) % 500, (d * 37 + f * 101) % 700) > name
        close(name)
      }
    }
  }' "$source_dir/src/decompressor/decompress.cpp"
head -c 1200000 /dev/urandom >tree/random.bin
: >tree/empty.txt
: >"tree/Mixed Case/Empty.TXT"
printf 'one\n' >"tree/Mixed Case/Sub/README"
printf 'x' >tree/one-byte
mkdir -p tree/deep/a/b/c
printf '#!/bin/sh\necho hi\n' >tree/run.sh && chmod 755 tree/run.sh
printf 'secret\n' >tree/private.txt && chmod 600 tree/private.txt
printf 'keep\n' >tree/locked.txt && chmod 444 tree/locked.txt
printf 'tool\n' >tree/tool && chmod 4755 tree/tool
printf 'group\n' >"tree/Mixed Case/Shared" && chmod 664 "tree/Mixed Case/Shared"
mkdir -p "tree/naïve" && printf 'u\n' >"tree/naïve/über.txt" && printf 'e\n' >tree/café.txt
# Every entry gets a set time, so that nothing depends on the clock or on
# how long the set-up took.  They are odd seconds a hair short of the next
# even one: the format keeps times in two-second steps, and such a time comes
# back as the even second below it.  The small files each have a time of
# their own among their neighbours, so a file given another's time shows.
find tree -exec touch -d '2021-06-15 10:20:31.999999999' {} +
for f in $(seq 1 25); do touch -d "@$((1650000001 + 2 * f)).999999999" tree/small/d*/f"$f".txt; done
touch -d '2019-05-06 07:08:09' tree/run.sh tree/locked.txt "tree/naïve/über.txt" "tree/Mixed Case/Sub/README"
touch -d '1999-12-31 23:59:59' tree/empty.txt tree/deep/a/b tree/texts "tree/empty folder/inner" tree/small/d7

# Type, permissions, modification time and path of everything below a
# folder, in the form a round trip keeps: permission bits without
# set-user-id, set-group-id and sticky, times in two-second steps, folders'
# times only for folders with an entry (no capitals, no bytes from 0x80 up),
# folders' modes not at all.  The times are whole seconds as find gives
# them (%Ts): awk holds numbers as doubles, which cannot hold a time with
# its nanoseconds, so 31.999999999 read as %T@ would become 32.
kept_metadata() {
  (cd "$1" && find . -mindepth 1 -printf '%y %m %Ts %P\n') | LC_ALL=C awk '{
    path = substr($0, length($1 $2 $3) + 4)
    time = int($3); time -= time % 2
    mode = substr($2, length($2) - 2)
    if ($1 == "d") { mode = "-"; if (path ~ /[A-Z]/ || path ~ /[\200-\377]/) time = "-" }
    print $1, mode, time, path
  }' | LC_ALL=C sort -k4
}

failures=0
for mode in "${modes[@]}"; do
  case $mode in
    plain) options=() ;;
    solid) options=(-s) ;;
    volumes) options=(-v 300k) ;;
    small-volumes) options=(-1 -v 20000) ;;
    solid-volumes) options=(-s -1 -v 70000) ;;
    store) options=(-0 -v 1m) ;;
    level1) options=(-1) ;;
    level9) options=(-9) ;;
    solid-level9) options=(-s -9) ;;
    level8-volumes) options=(-8 -v 200k) ;;
    *)
      echo "unknown mode $mode"
      exit 2
      ;;
  esac
  rm -rf out arc.* && mkdir out
  if ! "$ZEKPACK" -q "${options[@]}" -C tree arc.zek . 2>zekpack.err; then
    echo "FAIL $mode: zekpack: $(cat zekpack.err)"
    failures=$((failures + 1))
    continue
  fi
  (cd out && dezek x ../arc.zek >../extract.log)
  status=$?
  if [ $status -ne 0 ] || ! grep -q "All OK" extract.log; then
    echo "FAIL $mode: dezek x exited $status"
    tail -5 extract.log
    failures=$((failures + 1))
  fi
  if ! diff -r tree out >diff.log; then
    echo "FAIL $mode: the extracted tree differs"
    head -10 diff.log
    failures=$((failures + 1))
  fi
  if ! diff <(kept_metadata tree) <(kept_metadata out) >metadata.log; then
    echo "FAIL $mode: modes or times differ (< original, > extracted)"
    head -10 metadata.log
    failures=$((failures + 1))
  fi
  if ! dezek t arc.zek >test.log || ! grep -q "All OK" test.log; then
    echo "FAIL $mode: dezek t"
    tail -5 test.log
    failures=$((failures + 1))
  fi
  echo "$mode: $(ls arc.* | wc -l) file(s), $(cat arc.* | wc -c) bytes"
done
echo "zekpack round trip: $failures failed"
[ "$failures" -eq 0 ]
