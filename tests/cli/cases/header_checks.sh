# Wrong check values are reported, and the headers are used as read.
zekbuild bad.zek 'archive badcrc' 'file Good.txt text=good' 'file BAD/Name.TXT text=bad badcrc'
dezek l bad
