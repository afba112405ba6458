#!/usr/bin/env bash
# The Windows stage of CI: with the cached cross toolchain, build the
# programs, the suites and the installer, run the suites under Wine and
# prove the installer in a fresh Wine prefix. Without the cache it says so:
# building the toolchain takes longer than CI may run.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/windows/env.sh
if ! kiln_win_qt_cached || ! command -v wine >/dev/null || ! command -v makensis >/dev/null; then
  echo "Windows stage skipped: no cross toolchain in $KILN_WIN_CACHE (or no wine/makensis)."
  echo "Make it once, as root, with: scripts/windows.sh"
  exit 0
fi
# The build's output stays in the log; its last line names the installer.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
scripts/windows.sh 2>&1 | tee "$log"
setup=$(tail -n1 "$log")
scripts/windows/test.sh
scripts/windows/installer-test.sh "$KILN_WIN_BUILD/stage" "$setup"
