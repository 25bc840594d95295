# Answering n ends the run at once with no message of its own; the file
# being written is left in place.  Any other answer retries, and the end of
# input counts as n, since nobody is left to answer.
zekbuild vol.zek < "$FIXTURES/volumes.recipe"
rm vol.z01
echo n | dezek x vol.zek out/
echo "exit $?"
tree_of out
echo Y | dezek t vol.zek
echo "exit $?"
dezek t vol.zek
