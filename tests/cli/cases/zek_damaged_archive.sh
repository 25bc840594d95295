# zek reads past damage and gives back every file that survived it; the
# damage is told, what came back is summed up, and the status is 1.  Here
# one bit of b.txt's packed size is hit: the walk searches for the next
# sound header, and b.txt, whose header began the stretch passed over, is
# lost, and counted so in JSON.  --strict stops at the damage, saying where.  salvage writes a new
# archive of what tests sound, and that one is sound throughout.  A
# self-extractor's program (junk before the archive) is told, and is no
# damage.
zekbuild plain.zek archive 'file a.txt text=alpha' 'file b.txt text=bravo' \
  'file c.txt text=charlie\n times=50 pack' 'file d.txt text=delta'
cp plain.zek sound.zek
# b.txt's header starts at 62 (20 for the marker and main header, 42 for
# a.txt); its packed size at 62 + 7.
printf '\001' | dd of=plain.zek bs=1 seek=$((62 + 8)) conv=notrunc 2>/dev/null
zek test plain.zek
echo "exit $?"
zek test --json plain.zek | jq -c '{ok, errors, header_errors, lost, damage}'
# A file lost with its header is a file with a problem and a failed header
# check to every count a script may filter on; and every object has the
# keys, also that of an archive that could not be read at all.
for command in list info; do
  zek $command --json plain.zek | jq -c '{header_errors, lost}'
done
echo "not an archive" >junk.zek
for command in list test info; do
  zek $command --json junk.zek | jq -c '{damage, header_errors, lost}'
done
zek extract --json -C junk-out junk.zek | jq -c '{damage, header_errors, lost}'
zek extract -C out plain.zek 2>&1
echo "exit $?"
tree_of out
zek test --strict plain.zek 2>&1
echo "exit $?"
# Strictly, damage stops the run with an error that says where, also when
# the walk could go on, and also in JSON; so does an archive cut short.
cp sound.zek dated.zek
printf '\377' | dd of=dated.zek bs=1 seek=$((62 + 22)) conv=notrunc 2>/dev/null
head -c 150 sound.zek >cut.zek
for archive in plain.zek dated.zek cut.zek; do
  zek test --strict --json "$archive" 2>/dev/null | jq -c '{ok, errors, error}'
  echo "exit ${PIPESTATUS[0]}"
done
zek test --strict cut.zek 2>&1
echo "exit $?"
zek salvage plain.zek -o new.zek
echo "exit $?"
zek test new.zek
echo "exit $?"
zek salvage plain.zek -o new.zek 2>&1
echo "exit $?"
{ head -c 4096 /dev/zero | tr '\0' 'J'; cat sound.zek; } >sfx.zek
zek test sfx.zek
echo "exit $?"
