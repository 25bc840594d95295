# An entry named like the archive, or like one of its later volumes, is
# never written over it: that entry cannot be created, and the rest of the
# archive and of the chain is still read and extracted.
zekbuild self.zek 'archive' 'file first.txt text=one' 'file self.zek text=overwritten pack' 'file after.txt text=after'
cksum <self.zek >self.sum
dezek x self
echo "exit $?"
cksum <self.zek | cmp -s - self.sum && echo "self.zek unchanged"

# A hard link to the archive under the entry's name is the archive too.
mkdir linked
ln self.zek linked/self.zek
dezek x self.zek linked/
echo "exit $?"
cksum <self.zek | cmp -s - self.sum && echo "self.zek unchanged"

zekbuild arc.zek 'archive flags=0x01' 'file arc.z00 text=overwritten' 'file arc.z01 text=overwritten' 'file big.bin fill=5000 split=1000,2500' \
  'volume arc.z00' 'archive flags=0x01' 'piece' \
  'volume arc.z01' 'archive flags=0x01' 'piece' 'file tail.txt text=the\send\n'
cksum arc.z00 arc.z01 >chain.sum
dezek x arc
echo "exit $?"
cksum arc.z00 arc.z01 | cmp -s - chain.sum && echo "volumes unchanged"
tree_of . | grep -v '\.sum$'
