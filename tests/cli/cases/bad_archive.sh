# Files that are not archives: empty, shorter than the marker, a wrong
# marker byte, a marker with a cut main header.
: > empty.zek
printf 'Zek!\032\007' > six.zek
printf 'Zek!\032\007\001abcdefghijklmnop' > marker.zek
zekbuild cut.zek archive 'truncate 19'
for a in empty six marker cut; do
  dezek l $a
  echo "[exit $?]"
done
