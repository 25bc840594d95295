# A chain whose last volume is missing: zek cannot ask for it, so it names
# the volume as damage and reads on past it (here there is nothing more).
# list and info show what came before, the split file with the packed size
# of the pieces found, exit status 1; test gives back the files before it,
# reports the split file lost and sums up what came back, exit status 1;
# cat writes what there is of the split file and says it is damaged,
# exit status 1.  --strict stops at the missing volume instead.
zekbuild vol.zek < "$FIXTURES/volumes.recipe"
rm vol.z01
zek list -q vol.zek 2>&1
echo "exit $?"
zek list --json vol.zek 2>/dev/null | jq -c '{volumes, error}, (.entries[] | {path, packed_size, split_after})'
zek info vol.zek 2>&1 | grep -E '^(zek|Volumes|Entries|Split)'
zek test vol.zek 2>&1
echo "exit $?"
zek test --json vol.zek 2>/dev/null | jq -c '{ok, errors, error}, (.entries[] | {path, ok, problem})'
echo "exit ${PIPESTATUS[0]}"
zek cat vol.zek big.bin 2>&1 >/dev/null
echo "exit $?"
zek test --strict vol.zek 2>&1
echo "exit $?"
