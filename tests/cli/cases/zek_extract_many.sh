# Several archives extract each into a folder of DIR named after it
# without its extension (a name with none gets ".d", so the folder is never
# the archive itself), so that their files cannot meet; a chain of volumes
# named whole goes into the folder of its first.  One archive alone goes
# into DIR itself.
zekbuild one.zek archive 'file same.txt text=one' 'file a\\only1.txt text=1'
mkdir old
zekbuild old/two.zek archive 'file same.txt text=two'
zekbuild plain archive 'file same.txt text=three'
zekbuild vol.zek < "$FIXTURES/volumes.recipe"
zek extract -C out one.zek old/two.zek plain vol.zek vol.z00 vol.z01
echo "exit $?"
tree_of out
zek extract -C alone vol.z01 vol.zek vol.z00
echo "exit $?"
tree_of alone
