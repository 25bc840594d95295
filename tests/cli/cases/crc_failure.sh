# A file that fails its check is reported, and the files after it are
# still unpacked.  The exit code is that of the last condition reported;
# a stream that runs out before its declared size fails its check too, and
# so does a stored file that yields fewer bytes than its header declares
# (fewer than it holds, none at all, or cut off by the end of the archive,
# which also ends the run as a broken archive),
# though the check value matches the bytes it has.  A
# failure in a file that is only skipped still leaves "No files" last.
zekbuild plain.zek 'archive' 'file bad.txt text=abc crc=0x12345678' 'file short.txt text=abc pack unpacked=100000' \
  'file less.txt text=abc unpacked=4' 'file none.txt text= unpacked=5' 'file c.txt text=ccc pack' \
  'file cut.txt text=abc packed=100 crc=0'
zekbuild solid.zek 'archive flags=0x08' 'file a.txt text=aaa pack' 'file bad.txt text=abc pack crc=1' 'file c.txt text=ccc pack'
zekbuild then_create.zek 'archive' 'file bad.txt text=abc crc=1' 'file blocker\\x text=x'
zekbuild create_then.zek 'archive' 'file blocker\\x text=x' 'file bad.txt text=abc crc=1'
mkdir out sout
touch out/blocker
dezek x plain.zek out/
echo "exit $?"
dezek t solid.zek
echo "exit $?"
dezek t solid.zek c.txt
echo "exit $?"
dezek x solid.zek bad.txt sout/
echo "exit $?"
dezek x then_create.zek out/
echo "exit $?"
dezek x create_then.zek out/
echo "exit $?"
tree_of .
dezek t solid.zek none.txt
