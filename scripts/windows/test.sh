#!/usr/bin/env bash
# Runs every Windows test suite under Wine with the offscreen platform and
# prints one line per suite; fails when a suite fails.
# Usage: scripts/windows/test.sh [suite-name...]   (default: all)
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/windows/env.sh
kiln_wine_env
export QT_QPA_PLATFORM=offscreen
logs=$KILN_WIN_BUILD/wine-logs
mkdir -p "$logs"
if [ $# -gt 0 ]; then
  suites=()
  for s in "$@"; do suites+=("$(find "$KILN_WIN_BUILD/tests" -name "$s.exe" | head -n1)"); done
else
  mapfile -t suites < <(find "$KILN_WIN_BUILD/tests" -name 'kiln_*_tests.exe' | sort)
fi
failed=0
total_pass=0 total_skip=0
for exe in "${suites[@]}"; do
  name=$(basename "$exe" .exe)
  start=$(date +%s)
  rc=0
  xml="$PWD/$logs/$name.xml"
  rm -f "$xml"
  (cd "$(dirname "$exe")" && exec timeout 1200 wine "./$name.exe" --gtest_color=no --gtest_output="xml:$(winepath -w "$xml")") \
    >"$logs/$name.log" 2>&1 &
  runner=$!
  # Under Wine a suite's process sometimes stays after its last test (its
  # results are all written by then): it is ended after a minute and told.
  hung=
  while kill -0 "$runner" 2>/dev/null; do
    if [ -s "$xml" ] && [ -z "$hung" ]; then hung=$(date +%s); fi
    if [ -n "$hung" ] && [ $(( $(date +%s) - hung )) -ge 60 ]; then
      echo "$name: the process stayed a minute after its last test; ended it" >&2
      wineserver -k 2>/dev/null || true
      break
    fi
    sleep 1
  done
  wait "$runner" || rc=$?
  if [ -n "$hung" ] && [ -s "$xml" ]; then
    # Ended by us: the suite's own verdict is in its report.
    rc=0
    grep -q '<testsuites[^>]* failures="0"[^>]* errors="0"' "$xml" || rc=1
  fi
  pass=$(grep -oP '^\[  PASSED  \] \K[0-9]+' "$logs/$name.log" | tail -n1 || true)
  skip=$(grep -oP '^\[  SKIPPED \] \K[0-9]+' "$logs/$name.log" | tail -n1 || true)
  fail=$(grep -oP '^\[  FAILED  \] \K[0-9]+(?= test)' "$logs/$name.log" | tail -n1 || true)
  total_pass=$((total_pass + ${pass:-0})) total_skip=$((total_skip + ${skip:-0}))
  printf '%-28s rc=%-3s passed=%-4s skipped=%-3s failed=%-3s %ss\n' "$name" "$rc" "${pass:-0}" "${skip:-0}" "${fail:-0}" $(( $(date +%s) - start ))
  if [ "$rc" -ne 0 ]; then
    failed=1
    # Each failure with the lines that say what was expected and what came.
    grep -E -A6 '^\[  FAILED  \]|Failure$|error:' "$logs/$name.log" | head -n 60 || tail -n 20 "$logs/$name.log"
  fi
done
wineserver -k 2>/dev/null || true
echo "Windows suites under Wine: $total_pass passed, $total_skip skipped"
[ "$failed" -eq 0 ] || { echo "Windows suites failed; logs in $logs" >&2; exit 1; }
