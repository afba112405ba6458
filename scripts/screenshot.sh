#!/usr/bin/env bash
# Builds the viewer, makes the demo report and grabs three pictures of it:
#   OUTPUT.png             the main window, the report loaded, its first folder focused
#   OUTPUT-busy.png        the busy window over it, with a folder load's text
#   OUTPUT-statistics.png  the "Статистика" tab with its figures, after a few items were ticked
# Usage: scripts/screenshot.sh [OUTPUT.png]   (default docs/screenshot.png)
# KILN_BUILD_DIR picks the build folder; KILN_SKIP_BUILD=1 uses it as it is
# (kilnviewer and kiln-make-report built) instead of running the set-up.
# The viewer takes the file names from KILN_SCREENSHOT, KILN_SCREENSHOT_BUSY and
# KILN_SCREENSHOT_STATISTICS; each picture is made only when its variable is
# set. The statistics picture ticks items in the report, so it is only taken
# on the throwaway demo report made here.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KILN_BUILD_DIR:-build}
[ "${KILN_SKIP_BUILD:-0}" = 1 ] || scripts/setup.sh "$build"
out=${1:-docs/screenshot.png}
mkdir -p "$(dirname "$out")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
report="$work/demo.veskrep"
"$build"/tools/kiln-make-report --rows 20000 --seed 1 --out "$report"
# Settings and the file association go to the temporary folder, not the user's.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export KILN_SCREENSHOT="$(realpath -m "$out")"
export KILN_SCREENSHOT_BUSY="${KILN_SCREENSHOT%.png}-busy.png"
export KILN_SCREENSHOT_STATISTICS="${KILN_SCREENSHOT%.png}-statistics.png"
if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1600x1000x24" "$build"/app/kilnviewer "$report"
else
  QT_QPA_PLATFORM=offscreen "$build"/app/kilnviewer "$report"
fi
echo "wrote $out, ${out%.png}-busy.png and ${out%.png}-statistics.png"
