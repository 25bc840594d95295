# A command line zek cannot use is told on standard error in one line,
# followed by the hint to --help, with exit status 2 and nothing on
# standard output: an unknown command or option, an option the command
# does not take, a value missing or out of range, no command, no archive,
# cat without a path.  --help (of zek or of a command, which then needs no
# archive and reads none named) and --version (before or after the command)
# print to standard output with exit status 0.
zekbuild a.zek archive 'file a.txt text=a'
while IFS= read -r line; do
  eval "set -- $line"
  echo "\$ zek${line:+ $line}"
  zek "$@" 2>err >out
  echo "exit $? stdout $(wc -c <out) bytes"
  cat err
done <<'TABLE'
frob a.zek
list --frob a.zek
list -z a.zek
--frob list a.zek
cat --json a.zek a.txt
extract --long a.zek
list -j 0 a.zek
list --include

list
cat a.zek
TABLE
echo "--- help and version"
zek --help | head -1
echo "exit ${PIPESTATUS[0]}"
zek list --help | head -1
echo "exit ${PIPESTATUS[0]}"
zek list --help no-such.zek | head -1
echo "exit ${PIPESTATUS[0]}"
zek --version | sed -E 's/^zek [0-9]+\.[0-9]+\.[0-9]+$/zek VERSION/'
echo "exit ${PIPESTATUS[0]}"
zek -V | sed -E 's/^zek [0-9]+\.[0-9]+\.[0-9]+$/zek VERSION/'
echo "exit ${PIPESTATUS[0]}"
zek list --version no-such.zek | sed -E 's/^zek [0-9]+\.[0-9]+\.[0-9]+$/zek VERSION/'
echo "exit ${PIPESTATUS[0]}"
zek extract -qV | sed -E 's/^zek [0-9]+\.[0-9]+\.[0-9]+$/zek VERSION/'
echo "exit ${PIPESTATUS[0]}"
