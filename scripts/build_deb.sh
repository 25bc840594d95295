#!/bin/sh
# Builds the Debian packages and checks them with lintian:
#
#   scripts/build_deb.sh OUT
#
# The build runs in a copy of the source below OUT (OUT/src/dezek-VERSION)
# and not in the checkout: dpkg-buildpackage writes the packages into the
# parent folder of the tree it builds, and its build folder and staging
# folders into the tree.  The copy holds the files git knows (tracked, or
# new and not ignored), as they are now, so that what is built is what a
# clean clone would build, uncommitted changes included.  The .deb files,
# with the .buildinfo and .changes, end up in OUT; the copy is removed.
# DEB_JOBS (default 2) is the number of compile jobs.
set -eu
out=$1
root=$(cd "$(dirname "$0")/.." && pwd)
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
tree="$out/src/dezek-$version"

rm -rf "$out"
mkdir -p "$tree"
out=$(cd "$out" && pwd)
tree="$out/src/dezek-$version"
if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Files deleted but not yet committed are still listed: tar skips them.
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -C "$tree" -xf -
else
  (cd "$root" && tar --exclude='./build*' --exclude='./obj-*' --exclude="./${out##*/}" -cf - .) |
    tar -C "$tree" -xf -
fi

# DEB_PROFILES=nopython leaves python3-dezek out.
profiles=${DEB_PROFILES:+-P$DEB_PROFILES}
# No -dbgsym packages: OUT holds what `apt install ./OUT/*.deb` should
# install.
export DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }noautodbgsym"
(cd "$tree" && dpkg-buildpackage -b -us -uc -j"${DEB_JOBS:-2}" $profiles)
mv "$out"/src/*.deb "$out"/src/*.buildinfo "$out"/src/*.changes "$out"/
rm -rf "$out/src"
ls -l "$out"
# lintian fails on errors; its warnings and notes (I:) are printed.
lintian --display-info "$out"/*.changes
