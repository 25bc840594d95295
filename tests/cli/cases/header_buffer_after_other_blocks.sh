# The 32-byte header buffer is cleared once per header read, not again for
# each block of another type passed over: a header cut short at the end of
# the archive keeps the bytes of the block before it where its own are
# missing.  Here a 32-byte block of type 0x7a whose bytes 24 and 25 say
# version 15, stored, is followed by 9 bytes of a file header of size 9:
# the file it describes is tested from those stale bytes.
zekbuild stale.zek archive 'raw 00 00 7a 00 00 20 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0f 30 00 00 00 00 00 00' \
  'raw 00 00 74 00 00 09 00 00 00'
dezek t stale
echo "[exit $?]"
