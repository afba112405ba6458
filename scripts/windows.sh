#!/usr/bin/env bash
# The Windows program, made here: installs the cross tools, builds the
# Windows toolchain once into a cache outside the repository (Qt, SQLite,
# GoogleTest; see scripts/windows/toolchain.sh), builds kilnviewer.exe,
# kiln-make-report.exe and the test suites, stages them with what they load
# and builds the installer. Its last line is the installer's path.
# Usage (as root on Debian 12): scripts/windows.sh
#   KILN_WIN_CACHE   the toolchain's cache folder (default /var/cache/kiln-windows)
#   KILN_WIN_BUILD   the build folder (default build-win)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows/env.sh

packages=(
  build-essential cmake ninja-build ccache pkg-config dpkg-dev perl python3 tcl
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n googletest
  wine wine64 fonts-wine fonts-liberation2 nsis xvfb xauth imagemagick xdotool
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Qt's and SQLite's sources come from Debian's source packages.
src_list=/etc/apt/sources.list.d/kiln-deb-src.sources
need_src=0
kiln_win_toolchain_ready || { grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/ || need_src=1; }
if [ ${#missing[@]} -gt 0 ] || [ "$need_src" = 1 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "Missing packages (run as root to install): ${missing[*]}" >&2; exit 1; }
  if [ "$need_src" = 1 ]; then
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' >"$src_list"
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  [ ${#missing[@]} -eq 0 ] || apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

kiln_win_toolchain_ready || scripts/windows/toolchain.sh "$KILN_WIN_CACHE"
scripts/windows/build.sh
stage=$(scripts/windows/stage.sh | tail -n1)
version=$(sed -n 's/^project(KilnViewer VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
setup=$PWD/$KILN_WIN_BUILD/kilnviewer-$version-setup.exe
makensis -V2 -DSTAGE_DIR="$PWD/$stage" -DVERSION="$version" -DOUT_FILE="$setup" packaging/windows/kilnviewer.nsi >/dev/null
echo "$setup"
