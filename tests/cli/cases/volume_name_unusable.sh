# An archive named with an empty extension has no next volume name: the
# user is asked, and the file is never reopened as its own next volume.
zekbuild 'arc.' 'archive flags=0x01' 'file a.txt text=abcdef split=3'
printf 'y\ny\n' | dezek t arc.
