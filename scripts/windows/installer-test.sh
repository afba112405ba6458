#!/usr/bin/env bash
# Proves the Windows installer under Wine, each mode in a fresh prefix: the
# silent install for all users (run twice, the second as an update over the
# first) and for the current user, what they put on disk and in the
# registry, the installed program's --version, then the silent uninstall
# and that it took all of it away, but for the user's settings, a file of
# the user's in the program folder and an association naming another program.
# Usage: scripts/windows/installer-test.sh STAGE_DIR SETUP_EXE
# (SETUP_EXE named kilnviewer-<version>-setup.exe; KILN_KEEP_PREFIX=1 keeps
# the prefixes for a look afterwards.)
set -uo pipefail

usage="usage: $0 STAGE_DIR SETUP_EXE"
stage=$(cd "${1:?$usage}" && pwd) || exit 2
setup=$(realpath -e "${2:?$usage}") || exit 2
version=$(basename "$setup" | sed -n 's/^kilnviewer-\(.*\)-setup\.exe$/\1/p')
[ -n "$version" ] || { echo "$setup: not named kilnviewer-<version>-setup.exe" >&2; exit 2; }
for tool in wine wineboot wineserver; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done

export WINEDEBUG=-all
# No prompts for Mono or Gecko, and no menu entries or MIME types written
# into the real home by winemenubuilder.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Silent runs need no display; without one nothing can pop up and wait.
unset DISPLAY WAYLAND_DISPLAY

work=$(mktemp -d /tmp/kiln-installer-test.XXXXXX)
prefixes=()
cleanup() {
  for p in "${prefixes[@]}"; do WINEPREFIX=$p wineserver -k 2>/dev/null; done
  if [ "${KILN_KEEP_PREFIX:-0}" = 1 ]; then echo "prefixes kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

failures=0
pass() { echo "PASS: $mode: $1"; }
fail() { echo "FAIL: $mode: $1"; failures=$((failures + 1)); }
check() {  # DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; return 1; fi
}

w() { timeout 120 wine "$@" </dev/null 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }

# Prints every value below KEY (reg query /s), "" when the key is missing.
# A query that neither lists the key nor says it is missing is asked again:
# once a run under load, reg printed nothing at all.
reg_dump() {
  local out rc try
  for try in 1 2 3; do
    out=$(timeout 60 wine reg query "$1" /s </dev/null 2>"$work/reg.err" | tr -d '\r'); rc=${PIPESTATUS[0]}
    if grep -q '^HKEY_' <<<"$out" || { [ "$rc" = 1 ] && grep -q "Unable to find" "$work/reg.err"; }; then
      break
    fi
    echo "  note: reg query $1 gave exit status $rc and no answer (try $try): $(tr -d '\r' <"$work/reg.err" | head -c 300)" >&2
  done
  printf '%s\n' "$out"
}
# From a dump: the data of NAME (empty: the default value) under KEY.
reg_value() {  # DUMP KEY NAME
  # Through the environment: awk -v would eat the backslashes.
  KEY=$2 NAME=${3:-(Default)} awk -F '    ' '
    /^HKEY_/ { cur = toupper($0); next }
    cur == toupper(ENVIRON["KEY"]) && $2 == ENVIRON["NAME"] { d = $4; for (i = 5; i <= NF; i++) d = d FS $i; print d; exit }
  ' <<<"$1"
}
expect_value() {  # DUMP KEY NAME WANTED
  local got
  got=$(reg_value "$1" "$2" "$3")
  if [ "$got" = "$4" ]; then pass "$2 [${3:-(Default)}] = $got"
  else fail "$2 [${3:-(Default)}] is '$got', wanted '$4'"; sed 's/^/  reg: /' <<<"$1"; fi
}
key_missing() {
  local out
  out=$(timeout 60 wine reg query "$1" </dev/null 2>&1 | tr -d '\r')
  [ "${PIPESTATUS[0]}" = 1 ] && grep -q "Unable to find" <<<"$out"
}

# C:\a\b -> the prefix's drive_c/a/b, without a wine start for winepath.
unix_path() { local p=${1#[Cc]:\\}; echo "$WINEPREFIX/drive_c/${p//\\//}"; }

fresh_prefix() {  # -> sets WINEPREFIX
  export WINEPREFIX=$work/prefix-$1
  prefixes+=("$WINEPREFIX")
  if [ -d "$work/pristine" ]; then
    cp -a "$work/pristine" "$WINEPREFIX"
  else
    timeout 300 wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
    # The next mode starts from a copy: the same as a new boot, 15 s sooner.
    cp -a "$WINEPREFIX" "$work/pristine"
  fi
}

run_mode() {  # AllUsers | CurrentUser
  local flag=$1 hive other dirwin menuwin dir menu lnk classes uninst dump
  mode=$([ "$flag" = AllUsers ] && echo "all users" || echo "current user")
  fresh_prefix "$flag"
  local -a env
  mapfile -t env < <(w cmd /c 'echo %ProgramW6432%&echo %LOCALAPPDATA%&echo %ProgramData%&echo %APPDATA%')
  if [ "${#env[@]}" != 4 ] || [ -z "${env[3]}" ]; then
    fail "the new prefix names no folders (did wineboot fail?)"; return
  fi
  if [ "$flag" = AllUsers ]; then
    hive=HKEY_LOCAL_MACHINE other=HKEY_CURRENT_USER
    dirwin="${env[0]}\\Kiln Viewer" menuwin="${env[2]}\\Microsoft\\Windows\\Start Menu\\Programs"
  else
    hive=HKEY_CURRENT_USER other=HKEY_LOCAL_MACHINE
    dirwin="${env[1]}\\Programs\\Kiln Viewer" menuwin="${env[3]}\\Microsoft\\Windows\\Start Menu\\Programs"
  fi
  dir=$(unix_path "$dirwin") menu=$(unix_path "$menuwin")
  lnk="$menu/Kiln Viewer.lnk"
  classes="$hive\\Software\\Classes"
  uninst="$hive\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KilnViewer"
  local exe="$dirwin\\kilnviewer.exe"

  local runs=1 rc
  [ "$flag" = AllUsers ] && runs=2
  for ((i = 1; i <= runs; i++)); do
    # wine waits for the installer; what it wrote is in the wineserver already.
    w "$setup" /S "/$flag" >/dev/null; rc=$?
    check "setup /S /$flag (run $i of $runs) exits 0 (got $rc)" [ "$rc" = 0 ]
  done

  # Files: the installed tree is the stage, byte for byte, plus the uninstaller.
  local nfiles notable=""
  nfiles=$(find "$stage" -type f | wc -l)
  for f in kilnviewer.exe Qt6Core.dll Qt6Widgets.dll platforms/qwindows.dll; do
    [ -f "$stage/$f" ] && notable+=" $f"
  done
  check "$dirwin holds the stage's $nfiles files, the same bytes (among them$notable)" \
    diff -r -q -x uninstall.exe "$stage" "$dir"
  check "$dirwin\\uninstall.exe exists" [ -f "$dir/uninstall.exe" ]
  check "Start menu entry $menuwin\\Kiln Viewer.lnk names $exe" grep -qaF "$exe" "$lnk"

  # Registry: the three association keys and the uninstall entry, in this
  # mode's hive only.
  dump=$(reg_dump "$classes\\.veskrep")
  expect_value "$dump" "$classes\\.veskrep" "" "veskrepfile"
  dump=$(reg_dump "$classes\\veskrepfile")
  expect_value "$dump" "$classes\\veskrepfile\\DefaultIcon" "" "$exe,0"
  expect_value "$dump" "$classes\\veskrepfile\\shell\\open\\command" "" "\"$exe\" \"%1\""
  dump=$(reg_dump "$uninst")
  expect_value "$dump" "$uninst" DisplayName "Kiln Viewer"
  expect_value "$dump" "$uninst" DisplayVersion "$version"
  expect_value "$dump" "$uninst" Publisher "Veskworks"
  expect_value "$dump" "$uninst" DisplayIcon "$exe,0"
  expect_value "$dump" "$uninst" UninstallString "\"$dirwin\\uninstall.exe\""
  expect_value "$dump" "$uninst" QuietUninstallString "\"$dirwin\\uninstall.exe\" /S"
  expect_value "$dump" "$uninst" InstallLocation "$dirwin"
  expect_value "$dump" "$uninst" NoModify 0x1
  expect_value "$dump" "$uninst" NoRepair 0x1
  for k in "Software\\Classes\\.veskrep" "Software\\Classes\\veskrepfile" \
           "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KilnViewer"; do
    check "nothing written to $other\\$k" key_missing "$other\\$k"
  done

  local answer
  answer=$(QT_QPA_PLATFORM=offscreen timeout 120 wine "$exe" --version </dev/null 2>"$work/version.err" | tr -d '\r')
  check "installed kilnviewer.exe --version says '$answer', wanted 'Kiln Viewer $version'" \
    [ "$answer" = "Kiln Viewer $version" ] || sed 's/^/  stderr: /' "$work/version.err" | tail -n 20

  # What the uninstaller must leave: the settings, and in the all-users run
  # a per-user association naming another program, in the current-user run
  # a file of the user's in the program folder. What it must take as well,
  # in the current-user run: the keys a start of the viewer writes through
  # HKEY_CLASSES_ROOT, which Wine puts under HKLM.
  local settings='HKEY_CURRENT_USER\Software\Veskworks\KilnViewer' foreign='"C:\Other\viewer.exe" "%1"'
  w reg add "$settings" /v LastReport /d 'C:\reports\disk.veskrep' /f >/dev/null
  if [ "$flag" = AllUsers ]; then
    w reg add "$other\Software\Classes\.veskrep" /ve /d veskrepfile /f >/dev/null
    w reg add "$other\Software\Classes\veskrepfile\shell\open\command" /ve /d "$foreign" /f >/dev/null
  else
    echo "user's" >"$dir/notes.txt"
    w reg add "$other\Software\Classes\.veskrep" /ve /d veskrepfile /f >/dev/null
    w reg add "$other\Software\Classes\veskrepfile\DefaultIcon" /ve /d "$exe,0" /f >/dev/null
    w reg add "$other\Software\Classes\veskrepfile\shell\open\command" /ve /d "\"$exe\" \"%1\"" /f >/dev/null
  fi

  local start=$SECONDS
  # The uninstaller copies itself to %TEMP%, starts the copy and returns at
  # once; wineserver -w waits for the copy as well.
  w "$dir/uninstall.exe" /S >/dev/null; rc=$?
  wineserver -w
  check "uninstall.exe /S exits 0 (got $rc) and is done in $((SECONDS - start)) s" [ "$rc" = 0 ]

  if [ "$flag" = AllUsers ]; then
    check "$dirwin is gone" [ ! -e "$dir" ]
  else
    local left
    left=$(cd "$dir" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ')
    check "$dirwin holds only the user's notes.txt (left: $left)" [ "$left" = "./notes.txt " ]
  fi
  check "Start menu entry is gone" [ ! -e "$lnk" ]
  check "$classes\\.veskrep is gone" key_missing "$classes\\.veskrep"
  check "$classes\\veskrepfile is gone" key_missing "$classes\\veskrepfile"
  check "$uninst is gone" key_missing "$uninst"
  dump=$(reg_dump "$settings")
  check "the settings stay" [ "$(reg_value "$dump" "$settings" LastReport)" = 'C:\reports\disk.veskrep' ]
  if [ "$flag" = AllUsers ]; then
    dump=$(reg_dump "$other\Software\Classes\veskrepfile")
    check "$other's association naming another program stays" \
      [ "$(reg_value "$dump" "$other\Software\Classes\veskrepfile\shell\open\command" "")" = "$foreign" ]
  else
    check "$other's association naming this install, as the viewer writes it, is gone" \
      key_missing "$other\Software\Classes\veskrepfile"
    check "$other\Software\Classes\.veskrep is gone" key_missing "$other\Software\Classes\.veskrep"
  fi
  wineserver -k 2>/dev/null
}

echo "== $setup (version $version) from $stage"
run_mode AllUsers
run_mode CurrentUser

if [ "$failures" = 0 ]; then echo "PASS: every check"; else echo "FAIL: $failures checks"; exit 1; fi
