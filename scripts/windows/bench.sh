#!/usr/bin/env bash
# kiln-bench, the Windows build, under Wine: the same operations and floors
# as on Linux. Options go to kiln-bench; KILN_BENCH_ROWS sets the report's
# size (1,000,000 rows unless set), as on Linux.
# Usage: scripts/windows/bench.sh [--benchmark_filter=...]
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/windows/env.sh
kiln_wine_env
scripts/windows/build.sh kiln-bench >/dev/null
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
wine "$KILN_WIN_BUILD/bench/kiln-bench.exe" "$@"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
