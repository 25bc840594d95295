# Stored names that would lead out of the destination: a name with a ".."
# component is refused (named on standard error, exit status 1; --json
# tells `cannot_create`), and a name from the root is written below the
# destination; nothing is written anywhere else.
zekbuild evil.zek archive 'file ..\\up.txt text=up' 'file a\\..\\..\\up2.txt text=up2' \
  'file \\abs.txt text=abs' 'file /etc/zz text=x host=3 attr=0x81a4' 'file ok.txt text=ok'
mkdir work
zek extract -C work/in evil.zek 2>&1
echo "exit $?"
tree_of .
zek extract --json --overwrite -C work/in evil.zek | jq -c '{ok, errors}, (.entries[] | {path, ok, problem})'
echo "exit ${PIPESTATUS[0]}"
