#!/usr/bin/env bash
# Builds and starts the viewer; without an argument it opens a demo report.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
report=${1:-}
if [ -z "$report" ]; then
  mkdir -p demo
  report=demo/demo.veskrep
  [ -f "$report" ] || build/tools/kiln-make-report --rows 20000 --seed 1 --out "$report"
fi
exec build/app/kilnviewer "$report"
