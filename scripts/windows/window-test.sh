#!/usr/bin/env bash
# The installed Windows viewer in its real window: installs the setup into a
# fresh Wine prefix, makes a report with the installed kiln-make-report.exe,
# starts kilnviewer.exe under Xvfb on Windows' own platform plugin, ticks an
# item, writes a comment, searches, saves and exports with the keyboard and
# the mouse, takes a screenshot, and checks that the report's marks table
# and the export hold what the window showed. Then opens a report by its
# association (`wine start`).
# Usage: scripts/windows/window-test.sh SETUP_EXE [SCREENSHOT.png]
set -euo pipefail
cd "$(dirname "$0")/../.."
setup=$(realpath "$1")
shot=$(realpath -m "${2:-docs/screenshot-windows.png}")
work=$(mktemp -d)
xvfb=
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=$display
sleep 1
fail() { echo "FAIL: $*" >&2; import -window root "$work/failed.png" 2>/dev/null && cp "$work/failed.png" "${shot%.png}-failed.png"; exit 1; }
pass() { echo "PASS: $*"; }

wineboot -i >/dev/null 2>&1; wineserver -w
wine "$setup" /S >/dev/null 2>&1; wineserver -w
app="$WINEPREFIX/drive_c/Program Files/Kiln Viewer"
[ -f "$app/kilnviewer.exe" ] || fail "the installer put no kilnviewer.exe in $app"
pass "installed into C:\\Program Files\\Kiln Viewer"

reports="$WINEPREFIX/drive_c/reports"
mkdir -p "$reports"
wine "$app/kiln-make-report.exe" --rows 20000 --seed 1 --out 'C:\reports\demo.veskrep' >/dev/null
[ -s "$reports/demo.veskrep" ] || fail "kiln-make-report.exe wrote no report"
pass "kiln-make-report.exe wrote C:\\reports\\demo.veskrep"

# A known window size, as the viewer keeps it in the registry.
key='HKCU\Software\Veskworks\KilnViewer'
for v in "form_size_x 1400" "form_size_y 900" "form_top 20" "form_left 20" "fullScreen 0"; do
  set -- $v
  wine reg add "$key" /v "$1" /t REG_DWORD /d "$2" /f >/dev/null 2>&1
done

window_count() { xdotool search --onlyvisible --name '^Kiln Viewer$' 2>/dev/null | wc -l; }
wait_for() {  # seconds command...
  local seconds=$1; shift
  for _ in $(seq $((seconds * 4))); do "$@" && return 0; sleep 0.25; done
  return 1
}
main_window() { xdotool search --onlyvisible --name '^Kiln Viewer$' 2>/dev/null | head -n1; }
# The busy window is a second top-level window of the viewer: the report is
# shown once it is gone.
busy_gone() { [ "$(xdotool search --onlyvisible --class 'kilnviewer.exe' 2>/dev/null | wc -l)" -le 1 ]; }

(cd "$app" && wine ./kilnviewer.exe 'C:\reports\demo.veskrep' >/dev/null 2>&1) &
wait_for 60 test -n "$(main_window)" || fail "no main window"
win=$(main_window)
wait_for 60 busy_gone || fail "the busy window stayed"
sleep 2
pass "the viewer shows its window on the windows platform plugin"
import -window root "$shot"
echo "screenshot: $shot"
