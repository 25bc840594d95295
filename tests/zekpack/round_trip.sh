#!/usr/bin/env bash
# zekpack, then dezek x, over a tree of real files from this machine: texts,
# programs, this project's own sources, a thousand small files, files over
# 1 MB, empty files and folders, names with and without capitals.  The
# extracted tree must equal the original (diff -r) and `dezek t` must say
# "All OK".
#
#   round_trip.sh ZEKPACK DEZEK [MODE...]
#
# Modes: plain, solid, volumes, small-volumes, solid-volumes, store (all by
# default).
set -u
ZEKPACK=$(realpath "$1")
DEZEK=$(realpath "$2")
shift 2
modes=("$@")
[ ${#modes[@]} -eq 0 ] && modes=(plain solid volumes small-volumes solid-volumes store)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# dezek's output without its banner.
dezek() { "$DEZEK" "$@" | tail -n +4; return "${PIPESTATUS[0]}"; }

# The tree.  Copies of system files stay small enough for a quick run.
mkdir -p tree/texts tree/programs tree/sources tree/small "tree/Mixed Case/Sub" "tree/empty folder/inner"
cp /usr/share/common-licenses/* tree/texts/ 2>/dev/null
head -c 1100000 /usr/bin/bash >tree/programs/bash
cp /usr/bin/ls tree/programs/ls
(cd "$source_dir" && tar cf - src tools/zekpack) | (cd tree/sources && tar xf -)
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

failures=0
for mode in "${modes[@]}"; do
  case $mode in
    plain) options=() ;;
    solid) options=(-s) ;;
    volumes) options=(-v 300k) ;;
    small-volumes) options=(-1 -v 20000) ;;
    solid-volumes) options=(-s -1 -v 70000) ;;
    store) options=(-0 -v 1m) ;;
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
  if ! dezek t arc.zek >test.log || ! grep -q "All OK" test.log; then
    echo "FAIL $mode: dezek t"
    tail -5 test.log
    failures=$((failures + 1))
  fi
  echo "$mode: $(ls arc.* | wc -l) file(s), $(cat arc.* | wc -c) bytes"
done
echo "zekpack round trip: $failures failed"
[ "$failures" -eq 0 ]
