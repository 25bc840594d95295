# A '/' in the destination separates folders as a backslash does: missing
# folders are made like mkdir -p, each with its "Creating" line.
zekbuild arc.zek 'archive' 'file a.txt text=one' 'file sub\\b.txt text=two'
dezek x arc.zek newdir/sub/
echo "exit $?"
dezek x arc.zek other/mixed\\deep/
echo "exit $?"
dezek e arc.zek flat/one/
echo "exit $?"
tree_of .
