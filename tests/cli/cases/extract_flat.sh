# e drops the stored folders: two files of the same name land on the same
# output file, the second replacing the first; a folder entry shows nothing.
zekbuild flat.zek 'archive' 'dir a' 'file a\\readme text=first\n' 'file b\\readme text=second\n pack' 'file b\\c\\other.txt text=x'
dezek e flat.zek dest/
echo "exit $?"
tree_of dest
cat dest/readme
# Without a destination, into the current folder.
mkdir here && cd here
dezek e ../flat.zek 'b\*.*'
echo "exit $?"
tree_of .
