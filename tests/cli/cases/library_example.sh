# The example program builds against the installed library through
# pkg-config alone, and runs: it lists a solid archive split over volumes,
# then writes one file to standard output, byte for byte what was packed;
# and again built through the CMake package, against the static library.
"$DEZEK_CMAKE" --install "$DEZEK_BUILD_DIR" --prefix "$PWD/p" >/dev/null
export PKG_CONFIG_PATH="$PWD/p/lib/pkgconfig"
echo "pkg-config: $(pkg-config --modversion dezek)"
# A library built with the sanitizers needs their runtime in the program.
sanitize=
grep -q '^DEZEK_SANITIZE:BOOL=ON' "$DEZEK_BUILD_DIR/CMakeCache.txt" && sanitize=-fsanitize=address,undefined
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$DEZEK_BUILD_DIR/CMakeCache.txt")
"${compiler:-c++}" -std=c++20 -Wall -Wextra -Werror $sanitize "$EXAMPLES/zek_cat.cpp" \
  $(pkg-config --cflags --libs dezek) -Wl,-rpath,"$(pkg-config --variable=libdir dezek)" -o zek_cat
echo "build exit $?"
mkdir -p in/docs
seq 1 30000 >in/docs/numbers.txt
printf 'hello\n' >in/hello.txt
p/bin/zekpack -q -s -v 12k -t 2026-12-16T09:00 arc.zek in
ls arc.*
./zek_cat arc.zek 'in\docs\numbers.txt' >numbers.out 2>listing.txt
echo "zek_cat exit $?"
cat listing.txt
cmp numbers.out in/docs/numbers.txt && echo "same bytes"
./zek_cat arc.zek 'in\missing.txt' 2>&1 >/dev/null | tail -n 1
echo "zek_cat exit ${PIPESTATUS[0]}"
./zek_cat nothing.zek x
echo "zek_cat exit $?"
# The CMake package gives the static library, with what it needs to link.
mkdir consumer
cat >consumer/CMakeLists.txt <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(consumer CXX)
find_package(dezek 0.1 REQUIRED)
add_executable(zek_cat "$EXAMPLES/zek_cat.cpp")
target_compile_features(zek_cat PRIVATE cxx_std_20)
target_link_libraries(zek_cat PRIVATE dezek::dezek_static)
CMAKE
"$DEZEK_CMAKE" -S consumer -B consumer/build -DCMAKE_PREFIX_PATH="$PWD/p" -DCMAKE_CXX_COMPILER="${compiler:-c++}" \
  -DCMAKE_CXX_FLAGS="$sanitize" >/dev/null && "$DEZEK_CMAKE" --build consumer/build >/dev/null
echo "cmake build exit $?"
consumer/build/zek_cat arc.zek 'in\hello.txt' 2>/dev/null
echo "zek_cat exit $?"
