# An archive that cannot be opened ends the run with "File open error".  A
# volume is a regular file: a FIFO at the archive's name is refused at once
# (reading it would wait for a writer that never comes).  timeout turns a
# run that waits into a failure of this case.
mkfifo pipe.zek
timeout 20 "$DEZEK_BIN" t pipe.zek | tail -n +4
echo "dezek t: exit ${PIPESTATUS[0]}"
timeout 20 "$ZEK_BIN" test pipe.zek 2>&1
echo "zek test: exit $?"
dezek l missing
