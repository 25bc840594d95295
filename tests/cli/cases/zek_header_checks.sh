# A header that fails its check is damage, and whatever says so with exit
# status 1 also says what it is.  list marks the entry and names a failed
# main header; test and extract use the data all the same (it is sound
# here) but must not pass over the damage in silence: each names the
# entry whose header failed, or the main header, and exits with 1 (JSON
# counts it in header_errors).  The wording of their lines is not fixed
# here, only that they are there.
zekbuild file_header.zek archive 'file a.txt text=a badcrc' 'file b.txt text=b'
zekbuild main_header.zek 'archive badcrc' 'file a.txt text=a'
for archive in file_header.zek main_header.zek; do
  echo "--- $archive"
  zek list -q "$archive" 2>&1
  echo "list exit $?"
  zek test "$archive" >out 2>&1
  echo "test exit $?, header named: $(grep -cE 'a\.txt.*header|main header' out)"
  zek extract -C "out-$archive" "$archive" >out 2>&1
  echo "extract exit $?, header named: $(grep -cE 'a\.txt.*header|main header' out)"
  # JSON counts the failed checks; there is no damage to count here.
  zek test --json "$archive" | jq -c '{header_errors, damage: (.damage | length)}'
done
# salvage keeps a.txt, whose data tests sound, but what the new archive
# says of it comes from the header that failed: it says so, counts it and
# exits with 1, though the new archive's headers all pass their checks.
echo "--- salvage"
zek salvage file_header.zek -o saved.zek 2>&1
echo "exit $?"
zek test saved.zek
