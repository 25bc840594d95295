# A Unix entry whose mode says directory is a folder: made (with the
# entry's date, set once the files in it are written), not an empty file
# in the way of the files below it.  dezek and zek alike.
export TZ=UTC
umask 022
zekbuild ud.zek archive 'file tools host=3 attr=0x41ed date=2020-01-02T03:04' \
  'file tools/run.sh text=echo host=3 attr=0x81ed date=2021-05-06T07:08'
dezek x ud.zek out/
echo "exit $?"
tree_of out
stat -c '%F %a %y' out/tools out/tools/run.sh | sed 's/\.0* / /'
zek list -q ud.zek
zek extract -C zout ud.zek
echo "exit $?"
tree_of zout
