# Extracting again over files the last run made read-only replaces them,
# also for a user who may not write them (run as nobody when we are root
# and nobody can reach the program).
umask 022
zekbuild v1.zek 'archive' 'file ro.txt text=first host=0 attr=0x21' 'file key text=one host=3 attr=0x8100'
zekbuild v2.zek 'archive' 'file ro.txt text=second host=0 attr=0x21' 'file key text=two host=3 attr=0x8100'
dezek x v1.zek out/
echo "exit $?"
chmod 755 . && chmod 777 out
as_other_user() {
  if [ "$(id -u)" = 0 ] && setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$DEZEK_BIN" 2>/dev/null; then
    setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  else
    "$@"
  fi
}
as_other_user bash -c 'dezek x v2.zek out/'
echo "exit $?"
(cd out && stat -c '%a %n' * | LC_ALL=C sort -k2)
cat out/ro.txt out/key; echo
