# An output file that cannot be made is reported and the run goes on; in a
# solid archive the file is still decoded, without output.
zekbuild plain.zek 'archive' 'file a.txt text=aaa pack' 'file blocker\\x.txt text=xyz pack' 'file c.txt text=ccc'
zekbuild solid.zek 'archive flags=0x08' 'file a.txt text=aaa pack' 'file blocker\\x.txt text=xyz pack' 'file c.txt text=ccc pack'
mkdir out sout
echo "a file, not a folder" > out/blocker
cp out/blocker sout/blocker
dezek x plain.zek out/
echo "exit $?"
dezek x solid.zek sout/
echo "exit $?"
tree_of .
