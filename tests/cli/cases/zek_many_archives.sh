# Several archives in one run: each archive's output is printed whole and
# in the order the archives were named, with -j 2 (two at once; the first
# takes longest here, so it finishes last) as with -j 1.  An archive that
# cannot be read is told on standard error (and in its JSON line) and
# makes the exit status 2, and the others are still done.  Later volumes
# named beside their first, as a shell wildcard names them, are read as
# part of it, not on their own.
zekbuild slow.zek archive 'file noise.bin fill=3000000 pack'
zekbuild a.zek archive 'file a.txt text=a'
zekbuild b.zek archive 'file b.txt text=b' 'file bad.txt text=x crc=1'
echo "not an archive" >junk.zek
for jobs in 2 1; do
  echo "--- -j $jobs"
  zek test -j "$jobs" slow.zek a.zek junk.zek missing.zek b.zek 2>&1
  echo "exit $?"
  zek list -q -j "$jobs" slow.zek a.zek junk.zek b.zek 2>/dev/null
  echo "exit $?"
  zek list --json -j "$jobs" slow.zek a.zek junk.zek b.zek 2>/dev/null | jq -c '{archive, error, entries: [.entries[].path]}'
done
echo "--- volumes"
zekbuild vol.zek < "$FIXTURES/volumes.recipe"
zek list --json vol.* a.zek | jq -c '{archive, volumes, entries: [.entries[].path]}'
zek test vol.z01 a.zek vol.zek vol.z00
echo "exit $?"
