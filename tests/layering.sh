#!/usr/bin/env bash
# The folders of src/ are layers, and a folder may include headers only from
# the layers below it (and its own):
#
#   zek/           the zek command: over the public library alone
#   zekpack/       the zekpack command: over the packer and the format's
#                  records, volume names and header writer
#   python/        the Python module's extension: over the public library alone
#   driver/        the dezek command: console text, volume question, exit codes
#   library/       the public API of include/dezek/
#      both over
#   commands/      extraction and listing: walks that decide and report events
#   archive/       headers, the volume walk, unpacking, CRC-32, failures, events
#   decompressor/  the unpack-15 decoder          platform/  files, the disk
#
# packer/ (the encoder) stands on the decoder's tables alone.
#
# terminal/ (safe names and the progress line) stands beside them all, for
# the programs: it includes nothing of ours.
#
# And the engine (everything but driver/) never prints, reads standard input
# or ends the process.  Run from anywhere: tests/layering.sh [SOURCE_DIR]
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
declare -A allowed=(
  [platform]=""
  [decompressor]=""
  [archive]="platform decompressor"
  [commands]="archive platform decompressor"
  [library]="commands archive platform decompressor dezek"
  [driver]="commands archive platform decompressor terminal dezek"
  [terminal]=""
  [zek]="terminal dezek"
  [packer]="decompressor"
  [zekpack]="packer archive terminal dezek"
  [python]="dezek"
)
status=0
for layer in "${!allowed[@]}"; do
  while IFS= read -r line; do
    file=${line%%:*}
    included=$(sed -n 's/^#include "\([^/"]*\)\/.*/\1/p' <<<"${line#*:}")
    [ -z "$included" ] || [ "$included" = "$layer" ] && continue
    case " ${allowed[$layer]} " in
      *" $included "*) ;;
      *) echo "${file#"$root"/}: $layer/ may not include $included/: ${line#*:}"; status=1 ;;
    esac
  done < <(grep -H '^#include "' "$root/src/$layer"/*.h "$root/src/$layer"/*.cpp 2>/dev/null)
done

# The engine talks through events and outcomes only.
if grep -nE '\b(printf|puts|fputs|putchar|getchar|scanf)\(|std::(cout|cerr|cin)|\b(stdout|stderr|stdin)\b|\b(exit|_exit|abort|quick_exit)\(' \
  "$root"/src/{platform,decompressor,archive,commands,library}/*.{h,cpp} | grep -v ':[0-9]*: *//'; then
  echo "the engine may not print, read standard input or end the process"
  status=1
fi
[ $status -eq 0 ] && echo "layers in order"
exit $status
