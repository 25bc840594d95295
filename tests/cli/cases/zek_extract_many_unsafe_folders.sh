# Extracting several archives puts each into a folder of DIR named after
# its file name.  That name is not the user's choice the way DIR is: the
# folder is made and entered like a stored one.  A symlink planted there
# is never followed (its files cannot be created; nothing is written where
# it leads); a name whose stem is "." or ".." (as `find` and dotglob pass
# them) gets ".d" like a name without an extension; and a backslash in an
# archive's name is a character of that name on this system, both when
# the archive is opened and in its folder, as it is in -C.
zekbuild a.zek archive 'file x.txt text=new'
cp a.zek b.zek
mkdir outside out
echo mine >outside/x.txt
ln -s ../outside out/a
zek extract --overwrite -C out a.zek b.zek 2>&1
echo "exit $?"
cat outside/x.txt
find out -type l
tree_of out/b

mkdir dots
cp a.zek 'dots/...zek'
cp a.zek 'dots/..zek'
zek extract -C top/out 'dots/...zek' 'dots/..zek' b.zek
echo "exit $?"
tree_of top

mkdir -p w/s
zekbuild evil.zek archive 'file evil.txt text=evil'
zekbuild 'w/s/..\..\evil.zek' archive 'file fine.txt text=fine'
cd w/s
zek extract -C top/out '..\..\evil.zek' ../../b.zek
echo "exit $?"
zek extract -C 'x\y' '..\..\evil.zek'
echo "exit $?"
tree_of .
