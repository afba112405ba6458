#!/usr/bin/env bash
# Builds the viewer, makes the demo report and grabs the main window, with the
# report loaded and its first folder focused, into docs/screenshot.png.
# Usage: scripts/screenshot.sh [OUTPUT.png]   (KILN_BUILD_DIR picks the build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${KILN_BUILD_DIR:-build}
scripts/setup.sh "$build"
out=${1:-docs/screenshot.png}
mkdir -p "$(dirname "$out")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
report="$work/demo.veskrep"
"$build"/tools/kiln-make-report --rows 20000 --seed 1 --out "$report"
# Settings and the file association go to the temporary folder, not the user's.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export KILN_SCREENSHOT="$(realpath -m "$out")"
if command -v xvfb-run >/dev/null 2>&1; then
  xvfb-run -a -s "-screen 0 1600x1000x24" "$build"/app/kilnviewer "$report"
else
  QT_QPA_PLATFORM=offscreen "$build"/app/kilnviewer "$report"
fi
echo "wrote $out"
