#!/usr/bin/env bash
# Short libFuzzer runs of the writer, player and reader targets from the seeds kept in tests/fuzz/corpus.
# Longer runs: FUZZ_SECONDS=600 bash scripts/stages/20-fuzz.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-fuzz"
seconds=${FUZZ_SECONDS:-30}
start=$SECONDS
CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMF_FUZZ=ON \
  -DSMF_BUILD_BENCH=OFF -DSMF_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" >/dev/null
cmake --build "$build" -j"$(nproc)" --target writer_fuzz player_fuzz reader_fuzz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in writer player reader; do
  mkdir -p "$work/$target"
  # New inputs go to the scratch folder; the kept corpus is only read.
  (cd "$work" && timeout $((seconds + 60)) "$build/tests/fuzz/${target}_fuzz" -max_total_time="$seconds" \
     -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "$work/$target" "$root/tests/fuzz/corpus/$target" 2>&1 |
     grep -E '^(stat::number_of_executed_units|stat::new_units_added|#[0-9]+ +DONE)|ERROR|SUMMARY|Test unit' || true)
  if compgen -G "$work/crash-*" >/dev/null || compgen -G "$work/leak-*" >/dev/null ||
     compgen -G "$work/timeout-*" >/dev/null || compgen -G "$work/oom-*" >/dev/null; then
    cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$root/build-fuzz/" 2>/dev/null || true
    echo "fuzz: $target found a failing input (kept in build-fuzz/)"; exit 1
  fi
  echo "fuzz: $target clean for $seconds s"
done
echo "fuzz: $((SECONDS - start)) s"
