# zek cat writes files' bytes to standard output unchanged, through a
# pipe: compressed files larger than the decoder's window, text and
# binary (the sums are those of dezek's extraction), several files
# in archive order whatever the order they are named in, a path given
# with '\' between folders.  A path not in the archive, a folder and a
# file whose CRC-32 fails are told on standard error with exit status 1,
# after the bytes of the files that are there.
zekbuild tree.zek < "$FIXTURES/tree.recipe"
for path in docs/guide/intro.txt docs/guide/noise.bin; do
  zek cat tree.zek "$path" | cksum
  echo "exit ${PIPESTATUS[0]}"
done
zek cat tree.zek notes.txt src/main.c 'docs\readme.txt'
echo "exit $?"
zek cat tree.zek docs/readme.txt missing.txt 2>err
echo "exit $?"
echo "stderr: $(cat err)"
zek cat tree.zek docs 2>err
echo "exit $?"
echo "stderr: $(cat err)"
zekbuild bad.zek archive 'file bad.txt text=damaged\n crc=1' 'file good.txt text=good\n'
zek cat bad.zek bad.txt good.txt 2>err
echo "exit $?"
echo "stderr: $(cat err)"
