#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a short while
# (seconds each, default 20) on a seed corpus made at run time. Where clang
# or its fuzzer runtime is missing it says so and skips.
# Usage: fuzz/run.sh [seconds] [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=${2:-build-fuzz}
targets=(inflate date search)

skip() {
  echo "fuzz: skipped: $1"
  exit 0
}

command -v clang >/dev/null || skip "clang is not installed (scripts/setup.sh installs it as root)"
command -v clang++ >/dev/null || skip "clang++ is not installed (scripts/setup.sh installs it as root)"
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' >"$probe/p.cpp"
clang++ -fsanitize=fuzzer,address,undefined "$probe/p.cpp" -o "$probe/p" 2>"$probe/err" ||
  skip "clang++ cannot link libFuzzer ($(head -n1 "$probe/err")); its runtime comes with libclang-rt-14-dev"

echo "fuzz: building ${targets[*]} in $build"
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKILN_FUZZ=ON -DKILN_TESTS=OFF \
  -DKILN_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if ! cmake --build "$build" -j"$(nproc)" --target kiln_fuzz_seeds "${targets[@]/#/kiln_fuzz_}" >"$probe/build.log" 2>&1; then
  tail -n 60 "$probe/build.log"
  echo "fuzz: 0 passed, ${#targets[@]} failed (the build failed)"
  exit 1
fi

corpus="$probe/corpus"
"$build/fuzz/kiln_fuzz_seeds" "$corpus"
passed=0
failed=0
for t in "${targets[@]}"; do
  echo "fuzz: $t for ${seconds}s"
  # The corpus grows in the temporary folder; a crash leaves its input in the build folder.
  if UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz/kiln_fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="$build/fuzz/crash-$t-" "$corpus/$t" >"$probe/$t.log" 2>&1; then
    passed=$((passed + 1))
    grep -m1 '^Done' "$probe/$t.log" || tail -n 1 "$probe/$t.log"
  else
    failed=$((failed + 1))
    tail -n 80 "$probe/$t.log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
