#!/usr/bin/env bash
# Builds the Debian package: a build with Debian's own compiler and linker
# flags (dpkg-buildflags: hardening included), then CPack. The .deb lands in
# the build folder. Needs the packages scripts/setup.sh installs.
# Usage: scripts/package.sh [build-dir]   (default build-package)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
for tool in cmake cpack dpkg-buildflags dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh first" >&2; exit 1; }
done
# As debhelper does for CMake: every hardening feature, and the preprocessor
# flags (_FORTIFY_SOURCE) folded into the compiler flags CMake reads.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKILN_TESTS=OFF -DKILN_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
(cd "$build" && cpack -G DEB)
ls "$build"/*.deb
