# A file that grows past the file-size limit is an ordinary write error:
# "Write error. Disk full ?" and exit code 5, never a process killed by the
# limit's signal.  What was written stays, and files finished before are
# intact.  (The shell here leaves the signal at its default.)
zekbuild limit.zek 'archive' 'file first.txt text=done' 'file stored.bin fill=100000' \
  'file packed.bin fill=100000 pack' 'file after.txt text=never'
(ulimit -f 64; dezek x limit.zek out/)
echo "exit $?"
tree_of out
(ulimit -f 64; dezek x limit.zek packed/ packed.bin)
echo "exit $?"
tree_of packed
