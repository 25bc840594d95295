#!/usr/bin/env bash
# Times whole dezek runs (t and x) over an archive of real files, beside
# gzip decompressing the same content, so that the cost of everything
# around the decoder (headers, CRC, file creation) shows too.
#
#   bench/whole_run.sh BUILD_DIR [SOURCE_DIR]
# SOURCE_DIR defaults to /usr/include/c++ (many text files, about 20 MB).  The
# archive is packed with the builder, once as plain and once as solid.
set -euo pipefail
. "$(dirname "$0")/timing.sh"
build=$(realpath "$1")
source_dir=$(realpath "${2:-/usr/include/c++}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The builder takes a recipe: one packed file line per regular file.
recipe() {
  echo "archive flags=$1"
  (cd "$source_dir" && find . -type f ! -type l | LC_ALL=C sort | sed 's|^\./||') | while read -r f; do
    case "$f" in *" "*) continue ;; esac  # recipe words are space-separated
    echo "file $(printf '%s' "$f" | sed 's|\\|\\\\|g; s|/|\\\\|g') from=$source_dir/$f pack host=3"
  done
}


recipe 0 >"$work/plain.recipe"
recipe 8 >"$work/solid.recipe"
"$build/zekbuild" "$work/plain.zek" <"$work/plain.recipe"
"$build/zekbuild" "$work/solid.zek" <"$work/solid.recipe"
files=$(grep -c '^file' "$work/plain.recipe")
bytes=$(grep '^file' "$work/plain.recipe" | sed 's/.* from=\(.*\) pack.*/\1/' | xargs cat | wc -c)
tar -C "$source_dir" -cf "$work/all.tar" .
gzip -9 -c "$work/all.tar" >"$work/all.tar.gz"

printf '%d files, %d bytes\n' "$files" "$bytes"
printf '%-28s %10s %8s %9s\n' "run" "archive" "seconds" "MB/s"
report() {
  local label=$1 size=$2
  shift 2
  local best
  best=$(best_of_three "$@")
  printf '%-28s %10d %8.3f %9.1f\n' "$label" "$size" "$best" "$(echo "$bytes / $best / 1000000" | bc -l)"
}
cd "$work"
report "dezek t (plain)" "$(stat -c %s plain.zek)" "$build/dezek" t plain.zek
report "dezek t (solid)" "$(stat -c %s solid.zek)" "$build/dezek" t solid.zek
report "dezek x (plain)" "$(stat -c %s plain.zek)" bash -c "rm -rf out && '$build/dezek' x plain.zek out/"
report "gzip -dc tar.gz" "$(stat -c %s all.tar.gz)" gzip -dc all.tar.gz
report "tar xzf" "$(stat -c %s all.tar.gz)" bash -c "rm -rf tout && mkdir tout && tar -C tout -xzf all.tar.gz"
