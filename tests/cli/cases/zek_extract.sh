# zek extract puts the files below -C DIR, making DIR and its parents when
# missing, and without -C below the current folder; -v names each file
# as it is written.  --flat puts every file in DIR itself: two files of
# one name in different folders end as one, the later replacing the
# earlier (with --overwrite), and no folder is made.
zekbuild tree.zek < "$FIXTURES/tree.recipe"
zek extract -C new/deeper tree.zek
echo "exit $?"
tree_of new
mkdir here
(cd here && zek extract -v ../tree.zek)
echo "exit $?"
diff <(tree_of here) <(tree_of new/deeper) && echo "same tree"
echo "--- flat"
zekbuild flat.zek archive 'dir a' 'file a\\readme text=first\n' 'file b\\readme text=second\n pack' \
  'file b\\c\\other.txt text=x'
zek extract --flat --overwrite -C flat flat.zek
echo "exit $?"
tree_of flat
cat flat/readme
echo "--- a destination that cannot be made"
# Said once, with the system's reason, before any archive is read; a
# file where a folder is wanted stands for any cause (a user's lacking
# permission cannot be shown to root).
touch plain
zek extract -C plain/sub tree.zek flat.zek 2>&1
echo "exit $?"
zek extract -C plain tree.zek 2>&1
echo "exit $?"
