# A file whose data runs over two volume boundaries, in a plain and in a
# solid chain of three volumes.
zekbuild vol.zek < "$FIXTURES/volumes.recipe"
zekbuild svol.zek < "$FIXTURES/solid_volumes.recipe"
dezek x vol.zek out/
echo "exit $?"
tree_of out
dezek x svol.zek sout/
echo "exit $?"
tree_of sout
dezek t svol.zek big.bin
