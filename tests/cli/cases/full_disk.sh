# A write that does not fit ends the run with "Write error. Disk full ?";
# what was written stays, and files finished before are intact.
zekbuild big.zek 'archive' 'file small.txt text=done' 'file big.bin fill=200000 pack' 'file after.txt text=never'
(trap '' XFSZ; ulimit -f 64; dezek x big.zek out/)
echo "exit $?"
tree_of out
