#!/usr/bin/env bash
# Golden command-line tests.
#
# Each tests/cli/cases/NAME.sh is a small scenario run in a fresh temporary
# folder with `dezek` (the program, its two-line banner dropped from standard
# output), `zek` (the scriptable command line, as it is), `zekbuild` (the
# archive builder), `zekpack` (the archive writer) and `tree_of DIR` (what
# lies below a folder, with checksums) on hand; ZEK_BIN and ZEKPACK_BIN name
# the two programs for scenarios that run them outside these functions.  The scenario's
# standard output must equal NAME.sh.stdout.exact byte for byte, and its exit
# code the number in NAME.sh.exit (0 when there is none).
#
#   run.sh DEZEK ZEKBUILD [--update] [NAME...]
# Without names every case runs; ctest runs each case as a test of its own
# (cli_NAME).  --update rewrites the expected files from the current output:
# review the diff before committing it.
#
# A scenario that runs dezek's x, e or t runs once for each thread count in
# DEZEK_CLI_THREADS (by default "1 4"), with DEZEK_THREADS set to it: the
# files of an archive unpacked on one thread or on several must give the
# same output, files and exit code, so one expected output serves both.
#
# Scenarios also see DEZEK_BUILD_DIR, the build folder the programs come
# from (by default the folder that holds DEZEK), and DEZEK_CMAKE, the cmake
# to install it with (by default the one on the PATH).
set -u
DEZEK_BIN=$(realpath "$1")
ZEKBUILD_BIN=$(realpath "$2")
shift 2
update=0
if [ "${1:-}" = "--update" ]; then update=1; shift; fi
here=$(cd "$(dirname "$0")" && pwd)
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  for f in "$here"/cases/*.sh; do cases+=("$(basename "$f" .sh)"); done
fi

FIXTURES="$here/fixtures"
EXAMPLES="$(cd "$here/../../examples" && pwd)"
DEZEK_BUILD_DIR=$(realpath "${DEZEK_BUILD_DIR:-$(dirname "$DEZEK_BIN")}")
DEZEK_CMAKE=${DEZEK_CMAKE:-cmake}
ZEK_BIN="$DEZEK_BUILD_DIR/zek"
ZEKPACK_BIN="$DEZEK_BUILD_DIR/zekpack"
export DEZEK_BIN ZEKBUILD_BIN ZEK_BIN ZEKPACK_BIN FIXTURES EXAMPLES DEZEK_BUILD_DIR DEZEK_CMAKE
thread_counts=${DEZEK_CLI_THREADS:-1 4}
passed=0
failed=0
for name in "${cases[@]}"; do
  script="$here/cases/$name.sh"
  if [ ! -f "$script" ]; then
    failed=$((failed + 1))
    echo "FAIL $name (no such case: $script)"
    continue
  fi
  counts=default
  grep -qE '(^|[^_[:alnum:]])dezek [xteXTE]( |$)' "$script" && counts=$thread_counts
  for threads in $counts; do
    if [ "$threads" = default ]; then unset DEZEK_THREADS; else export DEZEK_THREADS=$threads; fi
    work=$(mktemp -d)
    actual="$work/.stdout"
    (
      cd "$work" || exit 99
      # The banner is two lines after a leading line break with no line end of
      # its own, so dropping the first three lines of each run leaves exactly
      # what the command printed after it.
      dezek() {
        local out
        out=$(mktemp)
        "$DEZEK_BIN" "$@" >"$out"
        local rc=$?
        tail -n +4 "$out"
        rm -f "$out"
        return $rc
      }
      zekbuild() { "$ZEKBUILD_BIN" "$@"; }
      zek() { "$ZEK_BIN" "$@"; }
      zekpack() { "$ZEKPACK_BIN" "$@"; }
      # What a run left on disk below a folder: each folder, and each file
      # with its CRC and size, in a fixed order; the harness's own hidden
      # files are left out.
      tree_of() {
        (cd "$1" && find . -mindepth 1 ! -path './.std*' | LC_ALL=C sort | while read -r p; do
          if [ -d "$p" ]; then echo "d $p"; else echo "f $p $(cksum <"$p")"; fi
        done)
      }
      export -f dezek zekbuild zek zekpack tree_of
      bash -u "$script" </dev/null >"$actual" 2>"$work/.stderr"
    )
    rc=$?
    expected_rc=0
    [ -f "$script.exit" ] && expected_rc=$(cat "$script.exit")
    if [ $update -eq 1 ] && [ "$threads" = "${counts%% *}" ]; then
      cp "$actual" "$script.stdout.exact"
      if [ "$rc" -ne 0 ]; then echo "$rc" >"$script.exit"; else rm -f "$script.exit"; fi
    fi
    if [ "$rc" -eq "$expected_rc" ] && cmp -s "$actual" "$script.stdout.exact"; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "FAIL $name (exit $rc, expected $expected_rc; DEZEK_THREADS=$threads)"
      diff <(cat -A "$script.stdout.exact" 2>/dev/null) <(cat -A "$actual") | head -20
      sed 's/^/  stderr: /' "$work/.stderr" | head -5
    fi
    rm -rf "$work"
  done
done
echo "cli: $passed passed, $failed failed"
[ $failed -eq 0 ]
