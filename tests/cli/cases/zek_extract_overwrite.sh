# A file already at an output name is left as it is, with a message on
# standard error and exit status 1, while the other files are extracted;
# --overwrite replaces it.
zekbuild arc.zek archive 'file docs\\a.txt text=new\n' 'file b.txt text=bee\n'
mkdir -p out/docs
echo old >out/docs/a.txt
zek extract -C out arc.zek 2>err
echo "exit $?"
echo "stderr: $(cat err)"
tree_of out
cat out/docs/a.txt
zek extract --overwrite -C out arc.zek 2>&1
echo "exit $?"
cat out/docs/a.txt
