#!/usr/bin/env bash
# What `dezek x` of a big non-solid tree asks of the system: the system
# calls by kind (strace -c) and the median wall time of five runs, beside
# unzip of a zip -6 of the same tree.  Every run extracts into an empty
# folder; removing it is not timed.
#
#   bench/tree_extract.sh BUILD_DIR [FILES] [WORK_DIR]
# The tree is the first FILES (default 5000) regular files, sorted, of
# /usr/include and then /usr/share/doc.  WORK_DIR (default a fresh temporary
# folder, removed at the end) keeps the tree and the archives when given.
set -euo pipefail
build=$(realpath "$1")
count=${2:-5000}
if [ -n "${3:-}" ]; then
  work=$(realpath "$3")
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

if [ ! -d "$work/tree" ]; then
  mkdir "$work/tree"
  { find /usr/include -type f | LC_ALL=C sort; find /usr/share/doc -type f | LC_ALL=C sort; } |
    head -n "$count" >"$work/list"
  tar -cf - -T "$work/list" 2>/dev/null | tar -xf - -C "$work/tree"
fi
[ -f "$work/tree.zek" ] || "$build/zekpack" -q -C "$work/tree" "$work/tree.zek" usr
[ -f "$work/tree.zip" ] || (cd "$work/tree" && zip -q -6 -r "$work/tree.zip" usr)

median_of_five() {
  local times=() s e
  for _ in 1 2 3 4 5; do
    rm -rf "$work/out" && mkdir "$work/out"
    s=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    e=$(date +%s.%N)
    times+=("$(echo "$e - $s" | bc)")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

printf '%d files, %d folders\n' "$(find "$work/tree" -type f | wc -l)" "$(find "$work/tree" -type d | wc -l)"
if command -v strace >/dev/null; then
  rm -rf "$work/out" && mkdir "$work/out"
  strace -c -f -o "$work/strace.txt" "$build/dezek" x "$work/tree.zek" "$work/out/" >/dev/null
  diff -r "$work/tree" "$work/out" >/dev/null || echo "extracted tree differs from the source" >&2
  sed -n '1,2p; /^ *[0-9]/p' "$work/strace.txt" | sort -k4 -n -r | head -n 20
fi
printf '%-12s %8s\n' run seconds
printf '%-12s %8s\n' "dezek x" "$(median_of_five "$build/dezek" x "$work/tree.zek" "$work/out/")"
printf '%-12s %8s\n' "unzip -q" "$(median_of_five unzip -q "$work/tree.zip" -d "$work/out")"
rm -rf "$work/out"
