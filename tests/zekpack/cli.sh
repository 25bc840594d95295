#!/usr/bin/env bash
# zekpack as a program: exit statuses and messages for bad input, no archive
# or temporary file left by a failed or interrupted run, and archives that
# dezek lists with the names and attributes expected.
#
#   cli.sh ZEKPACK DEZEK
set -u
ZEKPACK=$(realpath "$1")
DEZEK=$(realpath "$2")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect STATUS TEXT-IN-STDERR COMMAND...: runs COMMAND and checks both.
expect() {
  local status=$1 text=$2
  shift 2
  "$@" >out.txt 2>err.txt
  local got=$?
  [ "$got" -eq "$status" ] || fail "$* exited $got, expected $status"
  grep -qF -- "$text" err.txt || fail "$*: no '$text' in: $(cat err.txt)"
}

# No file in the folder but those listed.
expect_only() {
  local folder=$1
  shift
  local actual expected
  actual=$(cd "$folder" && ls -A | sort | tr '\n' ' ')
  expected=$(printf '%s\n' "$@" | sed '/^$/d' | sort | tr '\n' ' ')
  [ "$actual" = "$expected" ] || fail "$folder holds '$actual', expected '$expected'"
}

mkdir -p in/docs in/Mixed out
printf 'hello\n' >in/docs/readme.txt
printf 'Upper\n' >in/Mixed/NOTE.TXT
printf 'locked\n' >in/locked.txt
chmod 444 in/locked.txt

# Usage (tests/cli/cases/zekpack_usage.sh has the messages).
expect 2 "no archive name given" "$ZEKPACK"
expect 2 "Try 'zekpack --help'" "$ZEKPACK" --bogus out/a.zek in
"$ZEKPACK" --help >help.txt 2>&1 || fail "--help exits non-zero"
grep -q -- "--volume=SIZE" help.txt || fail "--help does not describe the options"

# Bad input: a message, status 2, nothing written.
expect 2 "in/missing: No such file or directory" "$ZEKPACK" out/a.zek in/docs in/missing
expect 2 "no archive written" "$ZEKPACK" out/a.zek in/docs in/missing
expect 2 "'..'" "$ZEKPACK" -C in/docs out/a.zek ../Mixed
expect 2 "too small" "$ZEKPACK" -v 60 out/a.zek in
expect 2 "No such file or directory" "$ZEKPACK" nowhere/a.zek in
expect_only out

# As a user who may not read a file or write a folder (root reads and
# writes everything, so it asks setpriv to be someone else).
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  fi
fi
if [ "$(id -u)" -ne 0 ] || [ ${#as_user[@]} -gt 0 ]; then
  mkdir -p user/in user/out user/closed
  printf 'open\n' >user/in/open.txt
  printf 'secret\n' >user/in/secret.txt
  chmod 000 user/in/secret.txt
  chmod 777 user/out
  chmod 555 user/closed
  chmod 755 user user/in
  chmod 711 "$work"
  expect 2 "secret.txt: Permission denied" "${as_user[@]}" "$ZEKPACK" user/out/a.zek user/in
  expect_only user/out
  expect 2 "Permission denied" "${as_user[@]}" "$ZEKPACK" user/closed/a.zek user/in/open.txt
  expect_only user/closed
else
  echo "skipped: reading and writing as another user (no setpriv)"
fi

# Warnings only: the archive is written.
ln -s docs in/link
mkdir -p "in/Empty Upper"
expect 0 "in/link: symbolic link left out" "$ZEKPACK" out/a.zek in
grep -qF "Empty Upper: empty folder left out" err.txt || fail "no warning for the empty folder with capitals"
rm in/link
expect_only out a.zek

# What dezek lists: MS-DOS entries lower-case with attributes, the others as
# named; folders as D entries.
"$ZEKPACK" -q -t 2026-12-16T09:00 -C in out/list.zek . 2>/dev/null || fail "zekpack for the listing failed"
"$DEZEK" v out/list.zek >listing.txt
for line in " docs" " docs\\readme.txt" " Mixed\\NOTE.TXT" " locked.txt"; do
  grep -qxF -- "$line" listing.txt || fail "dezek v does not list '$line'"
done
grep -qE '^ +7 +7 +100% +16-12-26 09:00 \.R\.\.A ' listing.txt || fail "locked.txt is not listed read-only"
grep -qE '16-12-26 09:00 D\.\.\.\. ' listing.txt || fail "no folder entry listed"

# Every level gives an archive that tests sound.
mkdir -p levels
cat /usr/share/common-licenses/* 2>/dev/null | head -c 200000 >levels/text
head -c 50000 /dev/urandom >levels/noise
for level in 1 5 8 9; do
  "$ZEKPACK" -q -$level "levels$level.zek" levels 2>/dev/null || fail "zekpack -$level failed"
  "$DEZEK" t "levels$level.zek" | grep -q "All OK" || fail "dezek t does not pass the archive of level $level"
done

# Volumes: the first as named, the rest by the counter, all within the size.
head -c 30000 /dev/urandom >in/noise.bin
"$ZEKPACK" -q -v 8000 out/vol in/noise.bin 2>/dev/null || fail "zekpack with volumes failed"
expect_only out a.zek list.zek vol.zek vol.z00 vol.z01 vol.z02
for f in out/vol.*; do
  [ "$(stat -c %s "$f")" -le 8000 ] || fail "$f is larger than 8000 bytes"
done

# Interrupted while writing: the temporary files go away with the process.
mkdir -p slow
head -c 40000000 /dev/urandom >slow/big.bin
"$ZEKPACK" -q -9 slow/big.zek slow/big.bin 2>/dev/null &
pid=$!
for _ in $(seq 1 200); do
  ls -A slow | grep -q zekpack- && break
  sleep 0.05
done
kill -TERM "$pid" 2>/dev/null
wait "$pid"
[ $? -eq 143 ] || fail "zekpack did not end by SIGTERM"
expect_only slow big.bin

# A file that fails while it is read ends a run on several threads like a
# run on one: its message, status 2, no archive.  /proc/self/mem opens as a
# regular file and fails on the first read.
if [ -r /proc/self/mem ]; then
  for threads in 1 2; do
    expect 2 "proc/self/mem: Input/output error" "$ZEKPACK" -j$threads out/bad.zek -C / proc/self/mem \
      "${work#/}/levels"
  done
  expect_only out a.zek list.zek vol.zek vol.z00 vol.z01 vol.z02
fi

# Progress: nothing on standard error when it is not a terminal, even in a
# run of more than a second; on a terminal (script makes one) a line of
# amounts, and none with -q.
mkdir -p progress
find /usr/include -name '*.h' 2>/dev/null | LC_ALL=C sort | xargs cat 2>/dev/null | head -c 4000000 >progress/text
start=$(date +%s%N)
"$ZEKPACK" -9 progress/a.zek progress/text >out.txt 2>err.txt || fail "zekpack for the progress check failed"
took=$((($(date +%s%N) - start) / 1000000))
[ -s err.txt ] && fail "progress shown when standard error is not a terminal: $(cat err.txt)"
[ "$took" -gt 1300 ] || echo "note: the progress check ran $took ms, too short for a progress line anyway"
# A container or chroot without /dev/pts has `script` but cannot give it a
# terminal: that is the machine, not zekpack.
if command -v script >/dev/null && script -qec true /dev/null >/dev/null 2>&1; then
  script -qec "'$ZEKPACK' -9 progress/b.zek progress/text" /dev/null >tty.txt ||
    fail "zekpack on a terminal failed"
  [ "$took" -le 1300 ] || grep -q "MB of 4.0 MB" tty.txt || fail "no progress line on a terminal: $(cat tty.txt)"
  script -qec "'$ZEKPACK' -q -9 progress/c.zek progress/text" /dev/null >tty.txt
  grep -q "MB of" tty.txt && fail "a progress line in spite of -q"
else
  echo "skipped: the progress line on a terminal (no script, or no terminal for it)"
fi

# The sample archive holds exactly the folder it is made from.
mkdir sample
(cd sample && "$DEZEK" x "$source_dir/samples/demo.zek" >../sample.log)
grep -q "All OK" sample.log || fail "the sample does not extract"
diff -r "$source_dir/samples/demo-src" sample >/dev/null ||
  fail "samples/demo.zek is not samples/demo-src; regenerate it: zekpack -t 2026-12-16T09:00 -C samples/demo-src samples/demo.zek ."

echo "zekpack cli: $failures failed"
[ "$failures" -eq 0 ]
