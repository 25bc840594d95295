# Folder entries: x makes them (a second run makes nothing and says
# nothing), e and t pass over them, and they count as no file.
zekbuild dirs.zek 'archive' 'dir docs' 'dir docs\\sub' 'dir Upper host=0'
dezek x dirs.zek out/
echo "exit $?"
dezek x dirs.zek out/
echo "exit $?"
tree_of out
dezek e dirs.zek eout/
echo "exit $?"
dezek t dirs.zek
echo "exit $?"
ls
