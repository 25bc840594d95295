# A file already at an output name is left as it is, with a message on
# standard error and exit status 1, while the other files are extracted;
# -k (--keep-existing) leaves it as quietly, with status 0, the entry's
# JSON neither sound nor failed; --overwrite replaces it.
zekbuild arc.zek archive 'file docs\\a.txt text=new\n' 'file b.txt text=bee\n'
mkdir -p out/docs
echo old >out/docs/a.txt
zek extract -C out arc.zek 2>err
echo "exit $?"
echo "stderr: $(cat err)"
tree_of out
cat out/docs/a.txt
rm out/b.txt
zek extract -k -C out arc.zek 2>&1
echo "-k exit $?"
cat out/docs/a.txt out/b.txt
rm out/b.txt
zek extract --keep-existing --json -C out arc.zek | jq -c '[.ok, .errors, (.entries[] | {path, ok, problem})]'
echo "--keep-existing --json exit $?"
zek extract -k --overwrite -C out arc.zek 2>&1
echo "-k --overwrite exit $?"
zek extract --overwrite -C out arc.zek 2>&1
echo "exit $?"
cat out/docs/a.txt
