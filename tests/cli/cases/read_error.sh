# A folder opens but cannot be read.
mkdir folder.zek
dezek l folder
