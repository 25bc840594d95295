# An empty stored file is created empty and passes its check.
zekbuild empty.zek 'archive' 'file nothing.txt text=' 'file zero.bin text= pack'
dezek x empty.zek out/
echo "exit $?"
tree_of out
