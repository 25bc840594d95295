# In a solid archive the files before the selected one are unpacked
# without output, so the third file can be rebuilt from the stream.
zekbuild solid.zek < "$FIXTURES/solid.recipe"
dezek x solid.zek three.txt out/
echo "exit $?"
tree_of out
dezek t solid.zek
