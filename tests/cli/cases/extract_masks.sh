# Masks choose what is written or tested: a mask with a folder selects in
# that folder, a wildcard mask in every folder below its own; files not
# selected leave no trace, and nothing selected is "No files".
zekbuild tree.zek < "$FIXTURES/tree.recipe"
dezek x tree.zek 'docs\guide\*.txt' '*.c' out/
echo "exit $?"
tree_of out
dezek t tree.zek '*.bin' 'notes.*'
echo "exit $?"
dezek x tree.zek '*.none' none/
echo "exit $?"
ls
