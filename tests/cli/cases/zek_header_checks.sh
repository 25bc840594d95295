# A header that fails its check is damage, and whatever says so with exit
# status 1 also says what it is.  list marks the entry and names a failed
# main header; test and extract use the data all the same (it is sound
# here) but must not pass over the damage in silence: each names the
# entry whose header failed, or the main header, and exits with 1.  The
# wording of their lines is not fixed here, only that they are there.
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
done
