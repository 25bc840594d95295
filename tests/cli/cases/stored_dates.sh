# Files and folder entries get their stored date and time, read as local
# time with its seconds; a folder keeps its time although files are made
# in it after its entry.  A date that is none leaves the time of the run,
# and an entry that names only a root does not date the destination.
export TZ=UTC0
zekbuild arc.zek 'archive' \
  'file dated.txt text=x time=0x2a4320a3' \
  'dir folder time=0x279fbf7d' \
  'file folder\\inner.txt text=y time=0x585d6000' \
  'file unix.txt text=z host=3 attr=0x81a4 time=0x585d6000' \
  'file month13.txt text=a time=0x57a10000' \
  'file feb30.txt text=b time=0x565e0000' \
  'file day0.txt text=c time=0x56200000' \
  'dir C:\\ time=0x279fbf7d'
dezek x arc.zek out/
echo "exit $?"
# Before anything reads them: reading may move the access time.
stat -c '%n  modified %y  accessed %x' out/dated.txt out/folder out/folder/inner.txt out/unix.txt
for f in month13.txt feb30.txt day0.txt .; do
  age=$(($(date +%s) - $(stat -c %Y out/$f)))
  [ $age -ge 0 ] && [ $age -lt 600 ] && echo "out/$f: time of the run"
done
dezek e arc.zek flat/ >/dev/null
stat -c '%n  modified %y' flat/dated.txt
# The same entry is another moment nine hours east.
TZ=JST-9 dezek x arc.zek east/ >/dev/null
echo "east is $(($(stat -c %Y out/dated.txt) - $(stat -c %Y east/dated.txt))) seconds ahead"
