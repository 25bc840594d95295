#!/bin/sh
# Installs the Debian packages a make target needs and this machine lacks.
#
#   scripts/need_packages.sh demo|test|fuzz|bench|deb
# demo   what building dezek, zek and zekpack takes: a C++20 compiler, CMake,
#        libdeflate (its CRC-32) and nlohmann-json (zek's JSON, header-only)
# test   the demo's, Ninja, GoogleTest and GoogleMock, Google Benchmark
#        (the test build compiles the benchmarks too, so they cannot rot)
#        pkgconf (a test builds the example program through pkg-config) and
#        jq (the command-line tests read zek's JSON through it), pybind11,
#        Python's headers and pytest (the Python module and its tests), Dask
#        (the collection inventory and its test)
# fuzz   clang and its sanitizer and libFuzzer runtimes
# bench  the test's, and the tools the comparison scripts time dezek against
# deb    the Debian packages' Build-Depends (debian/control, keep the two
#        alike), the tools that build them (debhelper, dpkg-dev, fakeroot)
#        and lintian, which checks them; git lists the files to build from
# As root it installs them with apt-get; otherwise it prints the one
# apt-get line to run and fails.  Nothing is done when all are present.
set -eu

case "${1:-}" in
  demo) want="g++ cmake make libdeflate-dev nlohmann-json3-dev" ;;
  test) want="g++ cmake make libdeflate-dev nlohmann-json3-dev ninja-build libgtest-dev libgmock-dev libbenchmark-dev pkgconf jq pybind11-dev python3-dev python3-pytest python3-dask python3-distributed" ;;
  fuzz) want="cmake make libdeflate-dev nlohmann-json3-dev ninja-build clang libclang-rt-dev" ;;
  bench) want="g++ cmake make libdeflate-dev nlohmann-json3-dev ninja-build libgtest-dev libgmock-dev libbenchmark-dev pkgconf gzip xz-utils bc time zip unzip libdeflate-tools pybind11-dev python3-dev python3-dask python3-distributed" ;;
  deb) want="g++ cmake make libdeflate-dev nlohmann-json3-dev debhelper dpkg-dev fakeroot lintian git dh-python python3-dev pybind11-dev" ;;
  *)
    echo "usage: $0 demo|test|fuzz|bench|deb" >&2
    exit 2
    ;;
esac

missing=""
for pkg in $want; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing="$missing $pkg"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages; as root, run:" >&2
  echo "  apt-get install -y$missing" >&2
  exit 1
fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $missing
