#!/usr/bin/env bash
# The service client's cache hit: load_times answered from a fresh cache file
# must cost at most 1.5 times a plain read and parse of the same file. The
# medians of a few repetitions are compared; a noisy machine gets up to three
# attempts.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bench="$root/build/desktop/data_bench"
if [[ ! -x "$bench" ]]; then
  echo "data_bench was not built: is Google Benchmark (libbenchmark-dev) installed?"
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The median CPU time in microseconds of one benchmark in the JSON report.
median() {
  awk -v want="\"$1_median\"," '
    /"name":/ { name = $2 }
    /"cpu_time":/ && name == want { sub(",", "", $2); printf "%.3f", $2 + 0; exit }
  ' "$out/report.json"
}

limit=1.5
for attempt in 1 2 3; do
  "$bench" --benchmark_repetitions=12 --benchmark_min_time=0.05 \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/report.json" --benchmark_out_format=json >/dev/null 2>&1
  hit=$(median load_times_cache_hit)
  plain=$(median plain_read_and_parse)
  if [[ -z "$hit" || -z "$plain" ]]; then
    echo "the benchmark report lacks its medians"
    exit 1
  fi
  ratio=$(awk -v a="$hit" -v b="$plain" 'BEGIN { printf "%.3f", a / b }')
  echo "attempt $attempt: load_times cache hit ${hit} us, plain read and parse ${plain} us, ratio ${ratio} (limit ${limit})"
  if awk -v r="$ratio" -v l="$limit" 'BEGIN { exit !(r <= l) }'; then
    exit 0
  fi
done
echo "the cache-hit path stayed above ${limit} times the plain read and parse"
exit 1
