# A file is written under a temporary name in its folder and gets its name
# only once complete.  A zek run that fails to write (a full disk, here a
# file size limit) leaves neither a part of the file nor the temporary
# (dezek keeps what was written, under the file's name, as it always has).
# A run killed part way (here while dezek waits for a missing volume in
# the middle of big.bin) leaves only the temporary, which the next run is
# not confused by: big.bin is extracted under its name, and only first.txt
# exists already.
zekbuild big.zek archive 'file small.txt text=done' 'file big.bin fill=200000 pack' 'file after.txt text=never'
(trap '' XFSZ; ulimit -f 64; zek extract -C full big.zek) 2>&1
echo "exit $?"
tree_of full
(trap '' XFSZ; ulimit -f 64; dezek x big.zek dos/) >/dev/null
echo "exit $?"
ls -A dos

zekbuild vol.zek <"$FIXTURES/volumes.recipe"
mv vol.z01 saved.z01
mkfifo answer
"$DEZEK_BIN" x vol.zek out/ <answer >said &
exec 3>answer
for i in $(seq 600); do grep -q required said && break; sleep 0.05; done
kill -9 $!
wait $! 2>/dev/null
echo "killed: $?"
exec 3>&-
named() { tree_of out | sed 's/dezek-[0-9]*-[0-9]*\.part .*/dezek-PID-N.part/'; }
named
mv saved.z01 vol.z01
zek extract -C out vol.zek 2>&1
echo "exit $?"
named
