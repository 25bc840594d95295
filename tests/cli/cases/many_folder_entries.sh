# More folder entries than the run keeps to date at its end (their names
# pass a megabyte): every folder still gets its stored time.
export TZ=UTC0
long=$(printf 'x%.0s' $(seq 240))
{
  echo archive
  for i in $(seq 1 4500); do echo "dir d$i$long time=0x2a4320a3"; done
  echo 'file last.txt text=done'
} >recipe
zekbuild arc.zek <recipe
dezek x arc.zek out/ >log
echo "exit $?"
tail -n 2 log
find out -mindepth 1 -type d -printf '%TF %TT\n' | sort | uniq -c
