# Control bytes in stored names reach the terminal in caret notation, in
# every message of t, x and e: a name cannot erase its line, draw a verdict
# or hide the CRC failure after it.  The file on disk keeps its name.
zekbuild arc.zek 'archive' 'file x\x0d\x1b[2K\x1b[8m.txt text=data crc=0x12345678' 'file ok\x7f.txt text=fine' 'dir d\x1b'
dezek t arc.zek
echo "exit $?"
dezek x arc.zek out/
echo "exit $?"
dezek e arc.zek flat/
echo "exit $?"
ls out | od -c | sed 's/  */ /g'
