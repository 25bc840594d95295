# Installing the build under a prefix puts dezek, zek and zekpack in bin/, their
# manual pages in share/man/man1/, and the library (static and shared, its
# headers, pkg-config file and CMake package) in lib/ and include/, and
# nothing else (no builder, test or benchmark program); both programs run
# from there: the installed zekpack packs a file that the installed dezek
# tests and extracts.  The CMake package's per-configuration file is named
# after the build type.
"$DEZEK_CMAKE" --install "$DEZEK_BUILD_DIR" --prefix "$PWD/p" >&2
echo "install exit $?"
find p ! -type d | LC_ALL=C sort | sed 's/dezekTargets-[a-z]*\.cmake$/dezekTargets-CONFIG.cmake/'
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
