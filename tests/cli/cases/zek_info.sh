# zek info describes an archive as a whole from its headers: its volumes
# with their sizes, solid or not, entries counted as files and folders,
# total sizes and ratio, header checks that failed (exit status 1), the
# encrypted files, and how many entries each host, unpack version and
# method has.  --json gives the same as one object per archive, read here
# through jq (the ratio to three places); an archive that cannot be read
# is one object with `error`, and exit status 2.
zekbuild solid.zek < "$FIXTURES/solid.recipe"
zekbuild mixed.zek archive 'dir DOCS' 'file DOCS\\A.TXT text=abc badcrc' 'file secret.txt fill=12 flags=0x8004' \
  'file unix.txt text=unix host=3 attr=0x81a4' 'file new.txt text=x version=20' 'file win.txt text=win host=2' \
  'file packed.txt text=packed\n times=100 pack'
zek info solid.zek
echo "exit $?"
zek info mixed.zek
echo "exit $?"
zek info --json solid.zek mixed.zek | jq -S -c '.ratio |= (. * 1000 | round / 1000)'
echo "exit ${PIPESTATUS[0]}"
echo "not an archive" >junk.zek
zek info --json junk.zek | jq -S -c .
echo "exit ${PIPESTATUS[0]}"
