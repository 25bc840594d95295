# Stored names cannot lead out of the destination: drive designators and
# leading backslashes are dropped, names with a ".." component are refused
# (also a last component "..", which e would make the destination itself).
zekbuild evil.zek 'archive' 'file ..\\x text=up' 'file \\abs text=abs' 'file C:\\drive text=drive' \
  'file \\\\server\\share text=unc' 'file a\\..\\..\\b text=b' 'file a/../../c text=c' 'dir ..\\d' \
  'file a\\.. text=e' 'file ok.txt text=fine'
mkdir work && cd work
dezek x ../evil.zek out/
echo "exit $?"
dezek x ../evil.zek
echo "exit $?"
dezek e ../evil.zek flat/
echo "exit $?"
dezek e ../evil.zek 'a\..' flat/
echo "exit $?"
cd ..
tree_of .
