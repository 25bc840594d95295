# An encrypted file is passed over in a plain archive; a solid archive
# cannot go on without it and the run ends at once.
zekbuild plain.zek 'archive' 'file a.txt text=aaa pack' 'file secret.txt text=xyz flags=0x8004' 'file c.txt text=ccc'
zekbuild solid.zek 'archive flags=0x08' 'file a.txt text=aaa pack' 'file secret.txt text=xyz flags=0x8004 pack' 'file c.txt text=ccc pack'
dezek x plain.zek out/
echo "exit $?"
dezek x solid.zek sout/
echo "exit $?"
tree_of .
