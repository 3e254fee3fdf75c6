#!/usr/bin/env bash
# Installs what the build needs, builds the project's programs (the demo and build/app/smfplay,
# which the README shows next) and runs the demo in the current folder (it writes test.mid there
# and plays the melody on device 0).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" build
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMF_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build" --target smf_demo smf_cli -j"$(nproc)"
exec "$root/build/app/smf_demo"
