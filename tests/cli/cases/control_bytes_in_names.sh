# Names holding a carriage return and escape sequences (erase the line,
# hide what follows) reach the terminal in caret notation, in the short and
# the verbose listing, in the archive line and in the report of a broken
# header; ordinary names beside them print as always.
zekbuild names.zek archive 'file docs\\over\x0dwrite\x1b[2Kx.txt text=1 host=3' \
  'file hide\x1b[8mme.txt text=22' 'file plain.txt text=333' 'file del\x7fete\\x text=4 badcrc'
dezek l names.zek
echo "[exit $?]"
dezek v names.zek
echo "[exit $?]"
cp names.zek "$(printf 'arc\033[2K\r.zek')"
dezek l "$(printf 'arc\033[2K\r.zek')" plain.txt
echo "[exit $?]"
