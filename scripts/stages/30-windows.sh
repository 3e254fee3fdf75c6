#!/usr/bin/env bash
# The Windows builds: cross-compiles the project with mingw-w64 for 32-bit Windows (the primary
# target) and 64-bit Windows, runs each build's test suite under wine, then the checks of the demo
# program itself (no MIDI device, the winmm.dll double, a song file that cannot be created).
# Each build has its own wine prefix inside its build folder; the servers are stopped on exit.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/scripts/install-deps.sh" windows

declare -A build_dir=([i686]="$root/build-win32" [x86_64]="$root/build-win64")
started_prefixes=()
stop_wine() {
  for prefix in "${started_prefixes[@]}"; do
    WINEPREFIX=$prefix timeout 30 wineserver -k 2>/dev/null || true
  done
}
trap stop_wine EXIT

timings=()
timed() {
  local label=$1
  shift
  local start=$SECONDS
  echo "-- $label"
  "$@"
  timings+=("$(printf '%-14s %4d s' "$label" $((SECONDS - start)))")
}

build() {
  local arch=$1
  cmake -S "$root" -B "${build_dir[$arch]}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMF_BUILD_BENCH=OFF >/dev/null
  cmake --build "${build_dir[$arch]}" -j2
}

# A persistent server and a booted prefix before the first program: otherwise wine's services
# start with each program and hold its pipes open.
start_wine() {
  local prefix="${build_dir[$1]}/wine-prefix"
  mkdir -p "$prefix"
  started_prefixes+=("$prefix")
  WINEPREFIX=$prefix wineserver -p
  WINEPREFIX=$prefix WINEDEBUG=-all,err+module WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv=d" \
    timeout 300 wineboot -u </dev/null >/dev/null 2>&1
}

run_tests() {
  local arch=$1
  shift
  (cd "${build_dir[$arch]}" &&
    WINEPREFIX="${build_dir[$arch]}/wine-prefix" ctest --output-on-failure --timeout 600 -j2 "$@" </dev/null)
}

test_build() {
  start_wine "$1"
  run_tests "$1" -LE demo
}

demo_checks() {
  run_tests i686 -L demo --verbose
  run_tests x86_64 -L demo
}

timed "build i686" build i686
timed "test i686" test_build i686
timed "build x86_64" build x86_64
timed "test x86_64" test_build x86_64
timed "demo checks" demo_checks

echo "-- Windows stage times"
printf '   %s\n' "${timings[@]}"
