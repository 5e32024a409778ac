#!/usr/bin/env bash
# Runs every benchmark of a build folder; each prints its figures and their ratios to a floor.
set -euo pipefail
build=${1:-build-bench}
export BRIVOLA_DATA_DIR="${BRIVOLA_DATA_DIR:-$(cd "$build" && pwd)}"
for bench in "$build"/bench/bench_*; do
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    # Five runs of each; the ratios use their medians.
    "$bench" --benchmark_min_time=0.3 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
done
# The offline map drawn in Chromium, against the same page with all circles and no script.
if command -v node >/dev/null && [ -x "$build/tests/e2e/offline_map_fixture" ] && [ -x /usr/bin/chromium ]; then
    echo "== offline_map_drawn"
    node "$(dirname "$0")/../bench/offline_map_drawn.mjs" "$build"
fi
