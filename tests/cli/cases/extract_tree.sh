# x without a destination, then with one: folders are made as needed and
# every file comes back byte for byte; t checks the same archive.
zekbuild tree.zek < "$FIXTURES/tree.recipe"
mkdir here && cd here
dezek x ../tree.zek
tree_of .
cd ..
dezek x tree.zek out/
tree_of out
dezek t tree.zek
