# A file whose next volume is missing cannot be extracted whole: like a
# file that fails its check, it is not left behind (neither empty nor
# cut short) to pass for the real one, while the files before it stay.
# The volume is named on standard error; exit status 1.
zekbuild vol.zek < "$FIXTURES/volumes.recipe"
rm vol.z01
zek extract -C out vol.zek 2>&1
echo "exit $?"
tree_of out
