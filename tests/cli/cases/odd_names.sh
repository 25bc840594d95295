# Names with NUL and 0xFF bytes, an empty name, and a header whose name
# runs past the end of the file: reported, never a crash.
zekbuild names.zek archive 'file ab\x00cd text=1' 'file x\xffy text=2' 'file \s text=3'
dezek l names
echo "[exit $?]"
zekbuild cut.zek archive 'file a.txt text=1' 'file long.txt text=2 namesize=65535 headersize=65535'
dezek l cut
