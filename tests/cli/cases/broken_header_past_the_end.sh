# A file header that fails its check and claims a block running past the
# end of the archive has lost the walk its way: dezek tests that file, then
# ends with "Broken archive" (exit 2) instead of passing the archive as
# whole.  Padding after the last block (a block of another type running
# past the end) and a sound header whose block runs past the end still end
# as before.
zekbuild lost.zek archive 'file a.txt text=alpha' 'file b.txt text=bravo packed=90000 badcrc' 'file c.txt text=charlie'
dezek t lost
echo "[exit $?]"
zekbuild padded.zek archive 'file a.txt text=alpha' 'raw 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a'
dezek t padded
echo "[exit $?]"
zekbuild cut.zek archive 'file a.txt text=alpha' 'file b.txt text=bravo packed=90000'
dezek t cut
echo "[exit $?]"
# zek reads past it: the file after the damage comes back.
zek test lost.zek
echo "[exit $?]"
