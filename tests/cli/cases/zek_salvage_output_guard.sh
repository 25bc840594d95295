# salvage -o replaces only a regular file or a symlink (the link itself,
# never what it leads to), and never a file of the archive's chain: not a
# FIFO or a device node, and not a later volume also when an earlier one
# is missing, so that the walk never reached it.
zekbuild vol.zek <"$FIXTURES/volumes.recipe"
cksum vol.z01
rm vol.z00
zek salvage vol.zek -o vol.z01 --overwrite 2>&1
echo "exit $?"
cksum vol.z01
zekbuild sound.zek archive 'file a.txt text=alpha'
mkfifo fifo
zek salvage sound.zek -o fifo --overwrite 2>&1
echo "exit $?"
[ -p fifo ] && echo "fifo is still a FIFO"
echo other >other
ln -s other link
zek salvage sound.zek -o link --overwrite
echo "exit $?"
[ -L link ] || echo "link replaced by a file"
cat other
ls -A | grep -v "^\.std" | LC_ALL=C sort
