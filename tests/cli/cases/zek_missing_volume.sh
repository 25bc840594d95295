# A chain whose last volume is missing: zek cannot ask for it, so it names
# the volume on standard error and stops there.  list and info show what
# came before, the split file with the packed size of the pieces found and
# --json's `error` set, with exit status 1; test checks the files before
# it and gives no summary, exit status 1; cat of the split file fails with
# exit status 2.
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
