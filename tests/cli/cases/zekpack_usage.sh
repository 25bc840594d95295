# zekpack tells a command line it cannot use as zek does: one line on
# standard error, then the hint to --help, exit status 2, nothing on
# standard output and no archive.  --help, --version and -V print to
# standard output with exit status 0, whatever else is on the line.
mkdir in
echo text >in/a.txt
while IFS= read -r line; do
  eval "set -- $line"
  echo "\$ zekpack${line:+ $line}"
  zekpack "$@" 2>err >out
  echo "exit $? stdout $(wc -c <out) bytes"
  cat err
done <<'TABLE'

out.zek
--bogus out.zek in
-z out.zek in
--solid=yes out.zek in
--level=10 out.zek in
-v 0 out.zek in
-j
--time=yesterday out.zek in
TABLE
ls
echo "--- help and version"
zekpack --help | head -1
echo "exit ${PIPESTATUS[0]}"
zekpack -h out.zek | head -1
echo "exit ${PIPESTATUS[0]}"
for option in --version -V "-V out.zek in"; do
  # shellcheck disable=SC2086
  zekpack $option | sed -E 's/^zekpack [0-9]+\.[0-9]+\.[0-9]+$/zekpack VERSION/'
  echo "exit ${PIPESTATUS[0]}"
done
ls
