# zek extract and dezek x run the same engine: over archives of different
# kinds (folders with and without entries, a chain of volumes, MS-DOS
# attributes and a code-page name, Unix modes from zekpack) they leave the
# same files with the same bytes, modes and modification times.  Times
# are the stored local times (in UTC here); a folder made without a stored
# date of its own has the time it was made.
export TZ=UTC0
umask 022
zekbuild tree.zek < "$FIXTURES/tree.recipe"
zekbuild vol.zek < "$FIXTURES/volumes.recipe"
zekbuild dos.zek archive 'file CAF\x82.TXT text=ro attr=0x21 date=2024-05-06T07:08' \
  'dir SUB attr=0x10 date=2001-02-03T04:05' 'file SUB\\H.TXT text=h attr=0x22 date=2002-03-04T05:06'
mkdir -p src/bin src/doc
printf 'echo run\n' >src/bin/run.sh
printf 'secret\n' >src/doc/key.txt
chmod 750 src/bin/run.sh
chmod 600 src/doc/key.txt
chmod 700 src/doc
touch -d '2020-03-04 05:06:08' src/bin/run.sh src/doc/key.txt src/bin src/doc
zekpack -q unix.zek -C src .
start=$(date +%s)
for archive in tree vol dos unix; do
  zek extract -C "z/$archive" "$archive.zek"
  dezek x "$archive.zek" "d/$archive/" >/dev/null
done
end=$(date +%s)
# Each path with its mode and modification time; "now" when the time falls
# within the extraction runs.
modes_and_times() {
  (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while read -r p; do
    t=$(stat -c %Y "$p")
    if [ "$t" -ge "$start" ] && [ "$t" -le "$end" ]; then t=now; else t=$(date -d "@$t" '+%F %T'); fi
    echo "$(stat -c %a "$p") $t $p"
  done)
}
diff <(tree_of d) <(tree_of z) && echo "same tree"
diff <(modes_and_times d) <(modes_and_times z) && echo "same modes and times"
modes_and_times z
