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

# The installed tree for mingw-w64: headers, static libraries and the package configuration; the
# examples built against it with find_package, run under wine (no MIDI device there, so they only
# compose and save: the demo melody's 85 bytes).
package_check() {
  local arch=$1 work="${build_dir[$1]}/package-check"
  rm -rf "$work"
  cmake --install "${build_dir[$arch]}" --prefix "$work/prefix" >/dev/null
  cmake -S "$root/examples" -B "$work/examples" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-$arch.cmake" \
    -Dsmf_song_DIR="$work/prefix/lib/cmake/smf_song" >/dev/null
  cmake --build "$work/examples" -j2 >/dev/null
  local expected=4d546864000000060000000101e04d54726b0000003f00903c7f8360803c7f00903e7f8360803e7f0090407f8f0080407f00ff51034c4b4000903c7f30803c7f00903e7f30803e7f0090407f814080407f00ff2f00
  for example in smf_example_c smf_example_cpp; do
    mkdir -p "$work/run-$example"
    (cd "$work/run-$example" && WINEPREFIX="${build_dir[$arch]}/wine-prefix" \
       timeout 120 bash "$root/cmake/wine-run.sh" "${build_dir[$arch]}/wine-prefix" "$work/examples/$example.exe" 0 song.mid \
       >/dev/null 2>&1) || { echo "windows: $example failed under wine"; return 1; }
    [ "$(xxd -p "$work/run-$example/song.mid" | tr -d '\n')" = "$expected" ] ||
      { echo "windows: $example wrote another song"; return 1; }
  done
  echo "windows: the installed package builds the examples; both saved the 85-byte song"
}

demo_checks() {
  run_tests i686 -L demo --verbose
  run_tests x86_64 -L demo
}

timed "build i686" build i686
timed "test i686" test_build i686
timed "package i686" package_check i686
timed "build x86_64" build x86_64
timed "test x86_64" test_build x86_64
timed "demo checks" demo_checks

echo "-- Windows stage times"
printf '   %s\n' "${timings[@]}"
