# MS-DOS names are written to disk in UTF-8, as characters of code page 437
# or of the one DEZEK_CODEPAGE names; messages show the stored bytes, and
# names from other systems are written as they are stored.  A code page
# that cannot be used stops e and x before anything is written.
zekbuild names.zek 'archive' \
  'file CAF\x82.TXT text=a host=0 attr=0x20' \
  'dir r\x82sum\x82 host=0 time=0x2a4320a3' \
  'file r\x82sum\x82\\d\x8e.txt text=b host=0 attr=0x20' \
  'file raw\x82 text=c host=3 attr=0x81a4'
dezek l names.zek
dezek x names.zek out/
echo "exit $?"
tree_of out
TZ=UTC0 stat -c '%n %y' out/résumé
DEZEK_CODEPAGE=866 dezek x names.zek out866/ >/dev/null
echo "exit $?"
tree_of out866
for page in 999 UTF-8 037 ../437; do
  DEZEK_CODEPAGE=$page dezek x names.zek bad/ 2>&1
  echo "exit $?"
done
DEZEK_CODEPAGE=999 dezek t names.zek >/dev/null
echo "t ignores it: exit $?"
ls bad 2>&1 | sed 's/^ls: //'
