# A file header that fails its check and claims a block running past the
# end of the archive has lost the walk its way: dezek tests that file, then
# ends with "Broken archive" (exit 2) instead of passing the archive as
# whole.  Padding after the last block (a block of another type running
# past the end) still ends as before.
zekbuild lost.zek archive 'file a.txt text=alpha' 'file b.txt text=bravo packed=90000 badcrc' 'file c.txt text=charlie'
dezek t lost
echo "[exit $?]"
zekbuild padded.zek archive 'file a.txt text=alpha' 'raw 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a 1a'
dezek t padded
echo "[exit $?]"
# A sound header whose data runs past the end is no clean end either: the
# file is tested (its data cut short), then the run ends the same way.
zekbuild cut.zek archive 'file a.txt text=alpha' 'file b.txt text=bravo packed=90000'
dezek t cut
echo "[exit $?]"
# Even when the file is empty and its check passes: the stored file its
# claimed data hides is not passed over as if the archive ended cleanly.
zekbuild empty.zek archive 'file e.bin method=3 packed=65536' 'file s.txt text=stored'
dezek t empty
echo "[exit $?]"
# When the damaged header says its file goes on in the next volume, the
# walk does not end there: it goes on to that volume, passes over the
# continuation and tests the files after it.
zekbuild split.zek 'archive flags=1' 'file a.txt text=alpha' 'file b.txt text=bravo packed=90000 badcrc flags=0x8002' \
  'volume split.z00' 'archive flags=1' 'file b.txt text=o flags=0x8001' 'file c.txt text=charlie'
dezek t split
echo "[exit $?]"
# and asks for it when it is missing.
mv split.z00 away.z00
echo n | dezek t split
echo "[exit $?]"
# zek reads past it: the file after the damage comes back, and so does the
# stored file inside the empty file's claim.
zek test lost.zek
echo "[exit $?]"
zek test empty.zek
echo "[exit $?]"
