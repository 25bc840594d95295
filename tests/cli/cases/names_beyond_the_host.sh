# Names that name no file, or that the host could not hold, are refused
# before anything is created for them: a name ending in a backslash (the
# folder before it is not made), a base name that is empty for e (the
# destination is not made), a path longer than the system allows, and a
# component longer than a file name may be.  A folder entry ending in a
# backslash makes its folders.
deep=$(printf 'a\\\\%.0s' $(seq 1 2100))
long=$(printf 'n%.0s' $(seq 1 300))
zekbuild arc.zek 'archive' 'file b\\ text=b' "file ${deep}deep.txt text=deep" "file x\\\\${long} text=long" \
  'dir c\\' 'file ok.txt text=fine'
dezek x arc.zek out/ | cut -c 1-90
echo "exit ${PIPESTATUS[0]}"
dezek e arc.zek flat/ | cut -c 1-90
echo "exit ${PIPESTATUS[0]}"
tree_of .
