# The default mask takes every name, also names with several dots, so that
# "extract everything" leaves nothing behind.
zekbuild dots.zek 'archive' 'file a.out.h text=1' 'file lib\\14.0.6\\x.h.inc text=2' 'file plain text=3' 'file .hidden text=4'
dezek x dots.zek out/
echo "exit $?"
tree_of out
dezek l dots.zek
