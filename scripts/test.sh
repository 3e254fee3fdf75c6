#!/usr/bin/env bash
# Installs every package the tests need, builds the project with its tests and benchmarks, and
# runs the whole suite. Each further stage (other builds, slower checks) is a script of its own
# under scripts/stages/, run in name order.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" test
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMF_BUILD_TESTS=ON -DSMF_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build" -j"$(nproc)"
(cd "$root/build" && ctest --output-on-failure --timeout 600 </dev/null)
for stage in "$root"/scripts/stages/*.sh; do
  [ -e "$stage" ] || continue
  echo "== $(basename "$stage" .sh)"
  bash "$stage"
done
