#!/usr/bin/env bash
# Puts the Windows programs together with everything they load into
# $KILN_WIN_BUILD/stage: Qt's libraries and the plugins the viewer needs
# (the windows platform, the Vista style, SVG icons and images), Qt's
# Russian translations, SQLite, zlib and the compiler's runtime.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/windows/env.sh
stage=$KILN_WIN_BUILD/stage
rm -rf "$stage"
cmake --install "$KILN_WIN_BUILD" --prefix "$stage" >/dev/null
# Windows keeps a program's libraries and plugins beside it: one folder.
mv "$stage"/bin/* "$stage"/ && rmdir "$stage/bin"
q=$KILN_WIN_PREFIX
mingw=/usr/x86_64-w64-mingw32/lib
gcclib=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
cp "$q"/bin/Qt6{Core,Gui,Widgets,Svg}.dll "$q/bin/sqlite3.dll" "$mingw/zlib1.dll" "$stage/"
cp "$gcclib"/{libstdc++-6.dll,libgcc_s_seh-1.dll} "$stage/"
cp "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)" "$stage/"
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll iconengines/qsvgicon.dll \
              imageformats/qsvg.dll imageformats/qico.dll imageformats/qpng.dll; do
  [ -f "$q/plugins/$plugin" ] || continue
  mkdir -p "$stage/$(dirname "$plugin")"
  cp "$q/plugins/$plugin" "$stage/$plugin"
done
[ -f "$stage/platforms/qwindows.dll" ] || { echo "qwindows.dll is missing from the Qt build" >&2; exit 1; }
mkdir -p "$stage/translations"
cp /usr/share/qt6/translations/qtbase_ru.qm "$stage/translations/"
# Qt finds its translations beside the programs, not under its build prefix.
printf '[Paths]\nPrefix = .\nTranslations = translations\n' >"$stage/qt.conf"
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.exe "$stage"/*.dll "$stage"/*/*.dll
echo "$stage"
