#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer (clang); any
# report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-sanitize"
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
start=$SECONDS
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMF_SANITIZE=ON \
  -DSMF_BUILD_BENCH=OFF -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$build" && ctest --output-on-failure --timeout 600 </dev/null)
echo "sanitizer build and suite: $((SECONDS - start)) s"

# Playbacks side by side on threads of their own, and the interrupt handling, under
# ThreadSanitizer: only that test program, so the stage stays short.
tsan_build="$root/build-tsan"
tsan_flags="-fsanitize=thread -fno-omit-frame-pointer"
start=$SECONDS
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$tsan_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSMF_SANITIZE=ON \
  -DSMF_BUILD_BENCH=OFF -DCMAKE_C_FLAGS="$tsan_flags" -DCMAKE_CXX_FLAGS="$tsan_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$tsan_build" -j"$(nproc)" --target platform_tests
TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tests/sanitizers/tsan.supp" \
  "$tsan_build/tests/platform/platform_tests" </dev/null
echo "thread sanitizer build and playbacks side by side: $((SECONDS - start)) s"
