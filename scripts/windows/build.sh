#!/usr/bin/env bash
# Configures and builds the Windows programs and suites with the cached
# cross toolchain (scripts/windows/toolchain.sh made it).
# Usage: scripts/windows/build.sh [target...] [-- build-tool options]
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/windows/env.sh
kiln_win_toolchain_ready || { echo "no Windows toolchain in $KILN_WIN_CACHE: run scripts/windows.sh" >&2; exit 1; }
# The compiler's results are kept beside the toolchain, so that a fresh
# clone (CI's) compiles only what changed since the last build anywhere.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_DIR=$KILN_WIN_CACHE/ccache CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=5G
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f "$KILN_WIN_BUILD/build.ninja" ]; then
  cmake -G Ninja "${launcher[@]}" -S . -B "$KILN_WIN_BUILD" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$KILN_WIN_PREFIX" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DKILN_BENCH=ON -DKILN_TESTS=ON >/dev/null
fi
targets=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do targets+=(--target "$1"); shift; done
cmake --build "$KILN_WIN_BUILD" --parallel "$(nproc)" "${targets[@]}" "$@"
