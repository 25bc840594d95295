# zek test: a sound archive gives its summary line and exit 0; a file that
# fails its CRC-32 check gives a line naming archive and file, the summary
# counts it, and the exit status is 1; the files after it are still
# tested.  --json tells the archive's `ok` and `errors` and each entry's
# `ok` and `problem` (null for a folder, which holds no data); -q leaves
# only the problem lines.
zekbuild good.zek archive 'dir docs' 'file docs\\a.txt text=alpha' 'file b.txt text=beta\n times=50 pack'
zekbuild bad.zek archive 'file ok.txt text=fine' 'file docs\\bad.txt text=abc crc=0x12345678' \
  'file after.txt text=zz\n times=10 pack'
zek test good.zek
echo "exit $?"
zek test bad.zek
echo "exit $?"
for archive in good.zek bad.zek; do
  zek test --json "$archive" | jq -c '{archive, ok, errors, error}, (.entries[] | {path, ok, problem})'
  echo "exit ${PIPESTATUS[0]}"
done
echo "--- quiet"
zek test -q good.zek
echo "exit $?"
zek test -q bad.zek
echo "exit $?"
