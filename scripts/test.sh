#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600

# libFuzzer targets, 20 seconds each; skipped with the reason where clang or
# its fuzzer runtime is missing.
fuzz/run.sh 20

# Under AddressSanitizer and UndefinedBehaviorSanitizer, one build: the check
# tree view while a worker churns a shown tree in a modal loop, the main
# window's suite, whose property test runs release passes between marks, and
# the suites of the packed tree records, of search pages and of reading
# untrusted reports. Leak checking is off because Qt and fontconfig keep
# caches until exit; use-after-free, overflows and undefined behaviour still fail.
cmake -S . -B build-asan -DKILN_ASAN=ON -DKILN_UBSAN=ON -DKILN_BENCH=OFF >/dev/null
asan_suites=(platform_stress/kiln_platform_stress_tests app/kiln_app_tests browse/kiln_browse_tests
             search/kiln_search_tests report/kiln_report_tests)
cmake --build build-asan -j"$(nproc)" --target "${asan_suites[@]##*/}"
for suite in "${asan_suites[@]}"; do
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen "build-asan/tests/$suite"
done

# Under ThreadSanitizer: the platform suite, the check tree view's stress
# test, the browse, marks and shell suites and the main window's suite. Debian's
# Qt is not instrumented, so the viewer states its own hand-overs between
# threads (platform/ThreadHandover.h) where TSan can see them. tsan_races.py
# fails on a race with an access in the viewer's code, and on one that a
# worker made inside Qt (or another library) called from its own code, unless
# the call was a hand-over of ThreadHandover.h or the race is on the state of
# a library function that keeps it under its own lock (tsan_races.py's list);
# what Qt does inside itself is passed over
# (and a few of Qt's own classes are suppressed, tests/sanitizers/tsan.supp).
# QProcess starts its child with a vfork-like clone that the sanitizer takes
# for a fork of this process, so it must not stop at the next thread.
cmake -S . -B build-tsan -DKILN_TSAN=ON -DKILN_BENCH=OFF >/dev/null
tsan_suites=(platform/kiln_platform_tests platform_stress/kiln_platform_stress_tests browse/kiln_browse_tests search/kiln_search_tests
             marks/kiln_marks_tests shell/kiln_shell_tests app/kiln_app_tests)
cmake --build build-tsan -j"$(nproc)" --target "${tsan_suites[@]##*/}" kiln_tsan_canary
export TSAN_OPTIONS="halt_on_error=0 exitcode=0 die_after_fork=0 suppressions=$PWD/tests/sanitizers/tsan.supp"
# The filter must fail on its canary, a worker that appends to a string the
# main thread writes, name the canary's frame, and pass over its PostToOwner.
if canary=$(build-tsan/tests/sanitizers/kiln_tsan_canary 2>&1 | python3 tests/sanitizers/tsan_races.py 2>&1 >/dev/null); then
  echo "tsan canary: the filter passed over a worker's call into Qt" >&2
  exit 1
fi
counted=$(grep "^tsan: counts: " <<<"$canary" || true)
if [[ -z $counted ]] || grep -qv "TsanCanary.cpp" <<<"$counted" || ! grep -q "under the hand-over PostToOwner" <<<"$canary"; then
  printf 'tsan canary: the filter did not tell the race from the hand-over:\n%s\n' "$canary" >&2
  exit 1
fi
for suite in "${tsan_suites[@]}"; do
  QT_QPA_PLATFORM=offscreen "build-tsan/tests/$suite" 2>&1 | python3 tests/sanitizers/tsan_races.py
done
