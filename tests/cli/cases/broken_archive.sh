# Stray bytes after the last block: the entries before them are listed,
# then the walk fails.
zekbuild stray.zek archive 'file a.txt text=abc' 'raw 01 02 03'
dezek l stray
echo "[exit $?]"
# A block that claims to be shorter than a block header.
zekbuild short.zek archive 'file a.txt text=abc' 'block type=0x7a size=3'
dezek l short
