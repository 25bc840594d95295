# A later volume that holds no file header.  dezek reads it as the format
# says: a file that goes on into it is still named on the continuation
# line (with the name its header kept), and its data ends there.  zek
# takes nothing from such a volume: no entry of 0 bytes under the last
# name, for a file that went on into it or not.
zekbuild split.zek 'archive flags=0x01' 'file a.txt text=alpha split=2' 'volume split.z00' 'archive flags=0x01'
dezek t split
echo "[exit $?]"
zek list -q split.zek
echo "[exit $?]"
zek test split.zek
echo "[exit $?]"
zekbuild vol2.zek 'archive flags=0x01' 'file a.txt text=alpha' 'volume vol2.z00' 'archive flags=0x01'
zek list -q vol2.zek
echo "[exit $?]"
zek test vol2.zek
echo "[exit $?]"
# A chain goes on past it: the files of the volume after it come back.
zekbuild gap.zek 'archive flags=0x01' 'file a.txt text=alpha' 'volume gap.z00' 'archive flags=0x01' \
  'volume gap.z01' 'archive flags=0x01' 'file c.txt text=charlie'
zek list -q gap.zek
echo "[exit $?]"
