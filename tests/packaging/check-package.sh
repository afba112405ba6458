#!/usr/bin/env bash
# check-package.sh BUILD_DIR: makes the Debian package of BUILD_DIR and checks
# it as Debian does (desktop-file-validate, appstreamcli, lintian), then
# installs it on this machine, checks the installed programs and the file
# association, purges it and checks that none of its files is left.
# Exit 77 (skipped) only when a tool or root is missing, with the reason.
set -euo pipefail

build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
package=kilnviewer
app_id=org.example.kilnviewer

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli lintian xdg-mime mimetype \
            update-mime-database update-desktop-database python3 flock; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/setup.sh installs it)"
done

work=$(mktemp -d /tmp/kiln-package.XXXXXX)
installed=no
cleanup() {
  if [ "$installed" = yes ]; then
    dpkg --purge "$package" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- the package ------------------------------------------------------------
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/"${package}"_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "no Qt dependency from dpkg-shlibdeps"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/kilnviewer usr/bin/kiln-make-report \
         "usr/share/applications/$app_id.desktop" "usr/share/mime/packages/$app_id.xml" \
         "usr/share/metainfo/$app_id.metainfo.xml" "usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
         "usr/share/icons/hicolor/48x48/apps/$app_id.png" "usr/share/icons/hicolor/256x256/apps/$app_id.png" \
         usr/share/man/man1/kilnviewer.1.gz usr/share/man/man1/kiln-make-report.1.gz \
         usr/share/doc/$package/copyright usr/share/doc/$package/changelog.Debian.gz; do
  [ -f "$root/$f" ] || fail "the package lacks /$f"
done

desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "desktop-file-validate"
# --no-net: the screenshot's address is a placeholder until the site exists.
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/$app_id.metainfo.xml" \
  || fail "appstreamcli validate"

# Errors and warnings fail, but one warning is expected:
#  - initial-upload-closes-no-bugs: the first upload to the Debian archive
#    should close its "intent to package" bug; this package is not uploaded
#    there, so there is no such bug to close.
# Left at "info" level, not shown: hardening-no-bindnow and
# hardening-no-fortify-functions (a build folder made without Debian's build
# flags; scripts/package.sh uses them) and binary-has-unneeded-section
# (CPack strips debug symbols, not the .comment section).
lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb" || fail "lintian"

# --- installed on this machine ------------------------------------------------
[ "$(id -u)" -eq 0 ] || skip "installing the package needs root; the checks above passed"

exec 9>/tmp/kiln-packaging.lock
flock 9 # two test runs never install at once
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
  skip "$package is already installed here; the test does not replace the user's installation"
fi

# The directories the package brings that were not here before must go with it.
new_dirs=()
while read -r d; do
  [ -e "/$d" ] || new_dirs+=("/$d")
done < <(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ {print $6}' | sed 's|^\./||; s|/$||' | grep -v '^$')

for attempt in $(seq 1 60); do # another apt or dpkg run holds the lock
  if dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then installed=yes; break; fi
  grep -q 'lock' "$work/dpkg.log" || { cat "$work/dpkg.log"; fail "dpkg -i"; }
  sleep 5
done
[ "$installed" = yes ] || fail "dpkg lock busy for 5 minutes"
dpkg -L "$package" >"$work/files"

version=$(dpkg-deb -f "$deb" Version)
answer=$(/usr/bin/kilnviewer --version)
[ "$answer" = "Kiln Viewer ${version%-*}" ] || fail "kilnviewer --version said '$answer'"

# A clean user: no per-user association, no desktop environment.
user="$work/user"
mkdir -p "$user"
as_user() { env -i PATH=/usr/bin:/bin HOME="$user" XDG_DATA_HOME="$user/data" XDG_CONFIG_HOME="$user/config" "$@"; }
as_user /usr/bin/kiln-make-report --out "$work/demo.veskrep" --rows 50 2>/dev/null
as_user /usr/bin/kiln-make-report --out "$work/packed.veskrep" --rows 50 --compress 2>/dev/null
cp "$work/demo.veskrep" "$work/demo-without-extension"
python3 -c 'import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.execute("create table t(x)"); c.commit()' \
  "$work/other-database"

expect_type() {
  local got
  got=$(as_user xdg-mime query filetype "$1")
  [ "$got" = "$2" ] || fail "xdg-mime query filetype $(basename "$1"): '$got', expected '$2'"
}
expect_type "$work/demo.veskrep" application/x-veskrep
expect_type "$work/packed.veskrep" application/x-veskrep
expect_type "$work/demo-without-extension" application/x-veskrep
expect_type "$work/other-database" application/vnd.sqlite3
default=$(as_user xdg-mime query default application/x-veskrep)
[ "$default" = "$app_id.desktop" ] || fail "xdg-mime query default: '$default'"
echo "installed: $answer; reports open with $default"

# The installed viewer writes no association of its own, and takes away the
# pair an older start wrote for it, so "Open with" lists it once.
mkdir -p "$user/data/applications" "$user/data/mime/packages"
printf '[Desktop Entry]\nType=Application\nName=Kiln Viewer\nExec="/usr/bin/kilnviewer" %%f\nMimeType=application/x-veskrep;\nTerminal=false\nNoDisplay=true\n' \
  >"$user/data/applications/kiln-viewer.desktop"
as_user QT_QPA_PLATFORM=offscreen timeout 8 /usr/bin/kilnviewer >"$work/viewer.log" 2>&1 || true
[ ! -e "$user/data/applications/kiln-viewer.desktop" ] || fail "the installed viewer kept its own desktop entry"
[ ! -e "$user/data/mime/packages/kiln-viewer-veskrep.xml" ] || fail "the installed viewer wrote its own MIME package"

# --- removed again --------------------------------------------------------------
dpkg --purge "$package" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --purge"; }
installed=no
left=()
while read -r f; do
  if [ -e "$f" ] && [ ! -d "$f" ]; then left+=("$f"); fi
done <"$work/files"
for d in "${new_dirs[@]}"; do
  [ -e "$d" ] && left+=("$d")
done
[ -e /usr/share/mime/application/x-veskrep.xml ] && left+=("/usr/share/mime/application/x-veskrep.xml")
grep -qs 'x-veskrep' /usr/share/applications/mimeinfo.cache && left+=("the entry in mimeinfo.cache")
[ ${#left[@]} -eq 0 ] || fail "left behind after purge: ${left[*]}"
echo "purged: nothing left behind"
