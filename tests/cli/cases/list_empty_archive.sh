# An archive that ends right after its main header lists no entries.
zekbuild empty.zek archive
dezek l empty
