# A folder is no archive file: it is refused as it is opened, as a file
# that cannot be opened, and never read.
mkdir folder.zek
zek test folder.zek 2>&1
echo "zek test: exit $?"
dezek l folder
