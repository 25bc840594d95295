# Arguments ending in a separator are destinations, not masks.
zekbuild d.zek archive 'file a.txt text=a' 'file b.txt text=b'
dezek l d out/ b.txt 'x\' 'C:'
