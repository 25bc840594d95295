# A file of 4 GiB or more does not fit the 32-bit sizes of a file header:
# zekpack refuses it by name, before reading it, writes every other file,
# and ends with exit status 1.  The file is sparse, so it costs no space,
# and since it is never read the run is quick.
mkdir in
echo small >in/a.txt
truncate -s 4G in/huge.bin
truncate -s 6G in/larger.bin
zekpack -t 2026-12-16T09:00 -C in arc.zek . 2>&1
echo "exit $?"
zek list -q arc.zek
zek test arc.zek
