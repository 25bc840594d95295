# Installing the build under a prefix puts dezek, zek and zekpack in bin/, their
# manual pages in share/man/man1/, and the library (static and shared, its
# headers, pkg-config file and CMake package) in lib/ and include/, and
# nothing else (no builder, test or benchmark program); both programs run
# from there: the installed zekpack packs a file that the installed dezek
# tests and extracts.  The CMake package's per-configuration file is named
# after the build type.
"$DEZEK_CMAKE" --install "$DEZEK_BUILD_DIR" --prefix "$PWD/p" >&2
echo "install exit $?"
find p ! -type d ! -path 'p/lib/python3*' | LC_ALL=C sort | sed 's/dezekTargets-[a-z]*\.cmake$/dezekTargets-CONFIG.cmake/'
# The Python module, in a build that has it, goes where the prefix's
# python3 looks (lib/python3.X/site-packages for a prefix other than /usr
# and /usr/local) and imports from there, with no library beside it.
for package in p/lib/python3*/site-packages/dezek; do
  [ -d "$package" ] || continue
  version=${package#p/lib/python}
  version=${version%%/*}
  ls "$package" | grep -qx '_dezek\..*\.so' || echo "no extension in $package"
  ls "$package" | grep -qx 'py.typed' || echo "no py.typed in $package"
  PYTHONDONTWRITEBYTECODE=1 PYTHONPATH="${package%/dezek}" "python$version" -c \
    'import dezek, sys; sys.exit(dezek.open(sys.argv[1]).test() != [])' "$FIXTURES/../../../samples/demo.zek" ||
    echo "the installed module does not read an archive"
done
for page in p/share/man/man1/*.1; do
  echo "${page##*/}:" $(sed -n 's/^\.SH //p' "$page")
done
installed_dezek() { DEZEK_BIN="$PWD/p/bin/dezek" dezek "$@"; }
mkdir in && printf 'hello\n' >in/hello.txt
p/bin/zekpack -q -t 2026-12-16T09:00 packed.zek in
echo "zekpack exit $?"
installed_dezek t packed.zek
echo "dezek exit $?"
installed_dezek x packed.zek out/
tree_of out
p/bin/zek test packed.zek
echo "zek exit $?"
