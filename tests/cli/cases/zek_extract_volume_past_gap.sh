# A stored name that is a volume of the archive's own chain is never
# extracted over it, also when a volume before it is missing (t.z00 here):
# a later volume is the archive's whether or not the walk gets to it.
zekbuild t.zek archive 'file t.z01 text=evil' 'file ok.txt text=fine'
echo precious >t.z01
zek extract --overwrite t.zek 2>&1
echo "exit $?"
cat t.z01 ok.txt
