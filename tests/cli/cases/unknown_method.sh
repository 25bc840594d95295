# A file of another unpacking version is reported and not written; in a
# solid archive it is still decoded (without output) for the files after it.
zekbuild plain.zek 'archive' 'file a.txt text=aaa pack' 'file new.txt text=newer version=20 pack' 'file c.txt text=ccc'
zekbuild solid.zek 'archive flags=0x08' 'file a.txt text=aaa pack' 'file new.txt text=newer version=20 pack' 'file c.txt text=ccc pack'
dezek x plain.zek out/
echo "exit $?"
dezek x solid.zek sout/
echo "exit $?"
tree_of .
dezek t plain.zek new.txt
