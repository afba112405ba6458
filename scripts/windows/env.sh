# Sourced by the Windows scripts: where the cross toolchain's cache and the
# Windows build live.
KILN_WIN_CACHE=${KILN_WIN_CACHE:-/var/cache/kiln-windows}
KILN_WIN_PREFIX=$KILN_WIN_CACHE/prefix
KILN_WIN_BUILD=${KILN_WIN_BUILD:-build-win}
export KILN_WIN_CACHE KILN_WIN_PREFIX KILN_WIN_BUILD
kiln_win_toolchain_ready() {
  local part
  for part in qtbase qtsvg sqlite gtest benchmark; do
    [ -f "$KILN_WIN_PREFIX/.$part-done" ] || return 1
  done
}
# Qt is the part that takes an hour; the others take minutes and
# scripts/windows.sh adds them to a cache that lacks them.
kiln_win_qt_cached() { [ -f "$KILN_WIN_PREFIX/.qtbase-done" ]; }

# A Wine prefix of the build's own, made on first use, and the folders the
# suites load their libraries from.
kiln_wine_env() {
  export WINEPREFIX=${WINEPREFIX:-$PWD/$KILN_WIN_BUILD/wineprefix}
  export WINEDEBUG=${WINEDEBUG:--all}
  # No prompts to install Mono or Gecko (nothing here needs them), and no
  # menu entries written into the real home folder.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  local gcclib
  gcclib=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
  export WINEPATH="$(winepath -w "$KILN_WIN_PREFIX/bin" 2>/dev/null);$(winepath -w /usr/x86_64-w64-mingw32/lib 2>/dev/null);$(winepath -w "$gcclib" 2>/dev/null)"
  export QT_PLUGIN_PATH=$KILN_WIN_PREFIX/plugins
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
}
