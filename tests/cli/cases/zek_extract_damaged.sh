# A file that fails its CRC-32 check is removed once unpacked, so that no
# damaged file is left looking sound; --keep-damaged keeps what was
# unpacked.  Either way the message says which, on standard error, the
# files after it are extracted and the exit status is 1.  A stored and a
# compressed damaged file are treated alike.
zekbuild bad.zek archive 'file ok.txt text=fine' 'file docs\\bad.txt text=abc crc=0x12345678' \
  'file packed.txt text=packed\n times=30 pack crc=1' 'file after.txt text=zz'
zek extract -C out bad.zek 2>&1
echo "exit $?"
tree_of out
zek extract --keep-damaged -C kept bad.zek 2>&1
echo "exit $?"
tree_of kept
