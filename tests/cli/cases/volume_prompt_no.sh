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
echo "exit $?"
# The same from inside the decoder, in a solid chain.
zekbuild svol.zek < "$FIXTURES/solid_volumes.recipe"
rm svol.z01
echo n | dezek x svol.zek sout/
echo "exit $?"
tree_of sout
