# Blocks of other types are passed over silently, with or without data;
# a bigger main header and bytes after a name are skipped too.
zekbuild blocks.zek 'archive size=20' 'block type=0x7a flags=0x8000 size=12 data=40' \
  'file a.txt text=first extra=5' 'block type=0x75 size=9' 'file b.txt text=second' 'block type=0x7b'
dezek l blocks
