#!/usr/bin/env bash
# Short, bounded runs of the fuzz targets, as CI does them.
#
#   run.sh BUILD SECONDS [TARGET...]
# Rebuilds the seeds, then runs each target (all of them by default) for
# SECONDS over its working corpus in BUILD/fuzz-corpus, its seeds and its
# kept fault inputs in fuzz/regressions.  A fault stops the run with the
# end of the fuzzer's log; the input that found it is left in
# BUILD/fuzz-artifacts, ready to be kept as a regression case.
set -euo pipefail
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$here"/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi

# Every target allocates a fresh work area per input; a smaller quarantine
# keeps ASan from turning each into new pages, and still catches a use after
# free within the same input.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}
"$build/fuzz_seeds" "$build/fuzz-seeds" >/dev/null
mkdir -p "$build/fuzz-artifacts"
for t in "${targets[@]}"; do
  # Larger inputs add little but time: the decoder's buffer takes 8 KiB at a
  # time, a few volumes of small files reach every path of a test run, and
  # a header walk needs only headers.
  case $t in
    header_walk_fuzz) max_len=2048 ;;
    *) max_len=8192 ;;
  esac
  corpus="$build/fuzz-corpus/$t"
  regressions="$here/regressions/$t"
  mkdir -p "$corpus" "$regressions"
  log="$build/fuzz-$t.log"
  if ! "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
      -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$t-" \
      "$corpus" "$build/fuzz-seeds/$t" "$regressions" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $t found a fault; its input is in $build/fuzz-artifacts" >&2
    exit 1
  fi
  echo "fuzz: $t $(grep -E '^#[0-9]+.*DONE' "$log" | tail -n 1)"
done
