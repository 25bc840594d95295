# The listing lets a mask without a folder select names in every folder;
# masks with folders select by folder prefix (wildcards) or equality.
zekbuild mixed.zek < "$FIXTURES/mixed.recipe"
echo "== readme.txt"; dezek l mixed readme.txt
echo "== docs\\*.txt"; dezek l mixed 'docs\*.txt'
echo "== DOCS\\README.TXT"; dezek v mixed 'DOCS\README.TXT'
echo "== none"; dezek l mixed nothing.here
