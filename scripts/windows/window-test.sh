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
# No Mono or Gecko prompts, and no menu entries written into the real home.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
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
for v in "form_size_x 1400" "form_size_y 880" "form_top 30" "form_left 60" "fullScreen 0"; do
  set -- $v
  wine reg add "$key" /v "$1" /t REG_DWORD /d "$2" /f >/dev/null 2>&1
done

for v in "splitter2_left 380" "splitter1_top 160"; do
  set -- $v
  wine reg add "$key" /v "$1" /t REG_DWORD /d "$2" /f >/dev/null 2>&1
done

wait_for() {  # seconds command...
  local seconds=$1; shift
  for _ in $(seq $((seconds * 4))); do "$@" && return 0; sleep 0.25; done
  return 1
}
# The viewer's main window, by its title.
viewer_running() { [ -n "$(xdotool search --name '^Kiln Viewer$' 2>/dev/null)" ]; }
viewer_gone() { ! viewer_running; }
# Its process, not the Wine desktop that started it, nor this script.
viewer_process_gone() { ! ps -eo args | grep -i 'kilnviewer\.exe.*demo\.veskrep' | grep -qv -e explorer -e grep -e bash; }
second_report_open() { ps -eo args | grep -v grep | grep -q 'kilnviewer\.exe.*second\.veskrep'; }
# The pixel under the folder tree's first row turns from the empty tree's
# white once the report is shown.
click() { xdotool mousemove "$1" "$2"; sleep 0.2; xdotool mousedown 1; sleep 0.1; xdotool mouseup 1; sleep 0.3; }
report_rows() {
  python3 - "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
rows = db.execute("""SELECT s.F_NAME, m.checked, m.checkForFolder, m.comment
                     FROM check_and_comment_map m LEFT JOIN struct_drive_table s ON s.ID_FILE = m.fileID
                     ORDER BY m.fileID""").fetchall()
for r in rows:
    print("|".join("" if v is None else str(v) for v in r))
PY
}

# In a Wine desktop of its own, so that the window has its frame and
# keyboard focus without a window manager.
(cd "$app" && wine explorer /desktop=KilnViewer,1600x1000 kilnviewer.exe 'C:\reports\demo.veskrep' >"$work/viewer.log" 2>&1) &
wait_for 60 viewer_running || fail "kilnviewer.exe did not start"
sleep 12
# The window's layout is fixed by the settings above: the folder
# "Документы" is the fifth top folder, "100% done.log" its first file.
click 175 189
sleep 4
grep -q "Unhandled" "$work/viewer.log" && fail "the viewer crashed: $(head -n 3 "$work/viewer.log")"
# The row selected by a click on its name, then ticked with the space bar.
click 540 280
xdotool key space
sleep 1
click 253 806
xdotool type --delay 40 "Checked under Wine"
sleep 0.5
import -window root "$shot"
echo "screenshot: $shot"
xdotool key ctrl+f
sleep 0.3
xdotool type --delay 40 "notes"
xdotool key Return
sleep 5
import -window root "${shot%.png}-search.png"
xdotool key ctrl+s
sleep 3
click 145 69
sleep 6
[ -f "$reports/demo_Export.roa" ] || fail "no export file beside the report"
xdotool key Escape
sleep 1
xdotool key alt+F4
wait_for 60 viewer_gone || fail "the viewer's window did not close"
wait_for 180 viewer_process_gone || fail "the viewer's process did not end within three minutes of closing its window"
pass "ticked, commented, searched, saved, exported and closed in the real window"

expected=$'Документы|2|0|\n100% done.log|1|1|Checked under Wine'
got=$(report_rows "$reports/demo.veskrep" | grep -v '^|')
[ "$got" = "$expected" ] || fail "the report's marks are not what the window showed:"$'\n'"$got"
pass "the report's marks table holds the tick with its comment and the folder's partial mark"
same=$(python3 - "$reports" <<'PY'
import sqlite3, sys
def rows(name):
    db = sqlite3.connect("file:%s/%s?mode=ro" % (sys.argv[1], name), uri=True)
    return db.execute("SELECT fileID, checked, checkForFolder, comment FROM check_and_comment_map ORDER BY fileID").fetchall()
a, b = rows("demo.veskrep"), rows("demo_Export.roa")
print("same" if a == b and a else "report %s\nexport %s" % (a, b))
PY
)
[ "$same" = same ] || fail "the export's marks differ from the report's: $same"
pass "the export holds the report's marks rows"

# The association the viewer wrote at start opens a report it is asked to.
cp "$reports/demo.veskrep" "$reports/second.veskrep"
(wine start 'C:\reports\second.veskrep' >/dev/null 2>&1) &
wait_for 60 second_report_open || fail "wine start on a report did not start the viewer with it"
pass "wine start C:\\reports\\second.veskrep started kilnviewer.exe with that report"
echo "all window checks passed"
