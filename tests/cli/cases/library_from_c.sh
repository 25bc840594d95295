# A C program (examples/zek_cat.c) builds against the installed library
# four ways, as the README tells users to: through pkg-config and through
# the CMake package of a C-only project, each with the shared and with the
# static library.  Each runs without LD_LIBRARY_PATH: the shared builds
# find libdezek.so.0 in the prefix through their rpath (pkg-config's libdir
# for the first, CMake's own for the second); the static builds need no
# libdezek at all.  Each lists a solid archive split over volumes, writes
# one file byte for byte, and fails as it should on a missing name and a
# missing archive.
"$DEZEK_CMAKE" --install "$DEZEK_BUILD_DIR" --prefix "$PWD/p" >/dev/null
export PKG_CONFIG_PATH="$PWD/p/lib/pkgconfig"
unset LD_LIBRARY_PATH
# The C compiler beside the build's C++ one, so that a library built with
# the sanitizers finds the same runtimes in the program.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$DEZEK_BUILD_DIR/CMakeCache.txt")
cc=$(sed 's/clang++/clang/; s/g++/gcc/; s/c++$/cc/' <<<"${compiler:-c++}")
sanitize=
grep -q '^DEZEK_SANITIZE:BOOL=ON' "$DEZEK_BUILD_DIR/CMakeCache.txt" && sanitize=-fsanitize=address,undefined
cflags="-std=c99 -Wall -Wextra -Werror $sanitize"

# The README's lines, word for word but for the file names.
"$cc" $cflags "$EXAMPLES/zek_cat.c" $(pkg-config --cflags --libs dezek) \
  -Wl,-rpath,"$(pkg-config --variable=libdir dezek)" -o pc_shared
echo "pkg-config shared build exit $?"
if [ -z "$sanitize" ]; then
  "$cc" -static $cflags "$EXAMPLES/zek_cat.c" $(pkg-config --cflags --static --libs dezek) -o pc_static
else
  # The sanitizers' runtimes exist only as shared libraries, so only
  # libdezek is taken static here: the same private libraries, a C++
  # runtime among them, must still be named.
  "$cc" $cflags "$EXAMPLES/zek_cat.c" $(pkg-config --cflags dezek) \
    $(pkg-config --static --libs dezek | sed 's/-ldezek\b/-l:libdezek.a/') -o pc_static
fi
echo "pkg-config static build exit $?"

mkdir consumer
cat >consumer/CMakeLists.txt <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(consumer C)
find_package(dezek 0.1 REQUIRED)
add_executable(cmake_shared "$EXAMPLES/zek_cat.c")
target_link_libraries(cmake_shared PRIVATE dezek::dezek)
add_executable(cmake_static "$EXAMPLES/zek_cat.c")
target_link_libraries(cmake_static PRIVATE dezek::dezek_static)
CMAKE
"$DEZEK_CMAKE" -S consumer -B consumer/build -DCMAKE_PREFIX_PATH="$PWD/p" -DCMAKE_C_COMPILER="$cc" \
  -DCMAKE_C_FLAGS="$cflags" >/dev/null && "$DEZEK_CMAKE" --build consumer/build >/dev/null
echo "cmake build exit $?"
cp consumer/build/cmake_shared consumer/build/cmake_static .

mkdir -p in/docs
seq 1 30000 >in/docs/numbers.txt
printf 'hello\n' >in/hello.txt
p/bin/zekpack -q -s -v 12k -t 2026-12-16T09:00 arc.zek in
for program in pc_shared pc_static cmake_shared cmake_static; do
  echo "== $program"
  found=$(ldd "./$program" 2>/dev/null | sed -n 's/^\s*\(libdezek[^ ]*\) => \([^ ]*\).*/\1 => \2/p' | sed "s|$PWD/||")
  echo "libdezek: ${found:-none}"
  ./$program arc.zek 'in\docs\numbers.txt' >numbers.out 2>listing.txt
  echo "exit $?"
  cat listing.txt
  cmp numbers.out in/docs/numbers.txt && echo "same bytes"
  ./$program arc.zek 'in\missing.txt' 2>&1 >/dev/null | tail -n 1
  echo "exit ${PIPESTATUS[0]}"
  ./$program nothing.zek x 2>&1
  echo "exit $?"
done
