# zek info over a chain of volumes: every volume the entries go on in,
# with its size, and the files split over volumes counted, whether the
# chain is read from its first volume (the split file is whole) or from
# a later one (the split file's start is missing).
zekbuild vol.zek < "$FIXTURES/volumes.recipe"
zek info vol.zek
echo "exit $?"
zek info vol.z00
echo "exit $?"
for archive in vol.zek vol.z00; do
  zek info --json "$archive" | jq -c '{archive, volumes, volume_sizes, entries, split}'
done
