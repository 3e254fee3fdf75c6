#!/usr/bin/env bash
# The library as other programs use it: installed into a scratch prefix (static, then shared),
# the examples built against it with find_package and with pkg-config and run, the headers
# compiled as C, a parent project that has a target named platform and no GoogleTest, and the
# Debian package installed and used.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work="$root/build-package"
rm -rf "$work"; mkdir -p "$work"
demo_hex=4d546864000000060000000101e04d54726b0000003f00903c7f8360803c7f00903e7f8360803e7f0090407f8f0080407f00ff51034c4b4000903c7f30803c7f00903e7f30803e7f0090407f814080407f00ff2f00

# Runs a built example in a folder of its own; it must save the demo melody's 85 bytes (device 0
# may or may not open here: playback is not what this checks).
check_example() {
  local program=$1 name=$2
  mkdir -p "$work/run/$name"
  (cd "$work/run/$name" && "$program" 0 song.mid </dev/null >/dev/null 2>&1) || { echo "package: $name failed"; exit 1; }
  [ "$(xxd -p "$work/run/$name/song.mid" | tr -d '\n')" = "$demo_hex" ] || { echo "package: $name wrote another song"; exit 1; }
  echo "package: $name saved the 85-byte song"
}

for kind in static shared; do
  shared=OFF; [ $kind = shared ] && shared=ON
  prefix="$work/prefix-$kind"
  cmake -S "$root" -B "$work/lib-$kind" -DCMAKE_BUILD_TYPE=Release -DSMF_BUILD_TESTS=OFF -DSMF_BUILD_BENCH=OFF \
        -DSMF_BUILD_EXAMPLES=OFF -DBUILD_SHARED_LIBS=$shared -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$work/lib-$kind" -j"$(nproc)" --target install >/dev/null
  echo "package: installed ($kind):"; (cd "$prefix" && find . -type f -o -type l | sort | sed 's/^/  /')

  cmake -S "$root/examples" -B "$work/examples-$kind" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$work/examples-$kind" -j"$(nproc)" >/dev/null
  export LD_LIBRARY_PATH="$prefix/lib"
  check_example "$work/examples-$kind/smf_example_c" "find_package-c-$kind"
  check_example "$work/examples-$kind/smf_example_cpp" "find_package-cpp-$kind"

  export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
  cc -std=c11 -Wall -Wextra -pedantic -o "$work/pc-c-$kind" "$root/examples/compose_and_play.c" $(pkg-config --cflags --libs smf_song)
  c++ -std=c++17 -Wall -Wextra -o "$work/pc-cpp-$kind" "$root/examples/compose_and_play.cpp" $(pkg-config --cflags --libs smf_song)
  check_example "$work/pc-c-$kind" "pkg-config-c-$kind"
  check_example "$work/pc-cpp-$kind" "pkg-config-cpp-$kind"
  cc -std=c11 -Wall -Wextra -pedantic -Werror -o "$work/headers-$kind" "$root/tests/package/headers_as_c.c" \
     $(pkg-config --cflags --libs smf_song)
  "$work/headers-$kind"
  echo "package: headers compile as C11 ($kind)"
  unset LD_LIBRARY_PATH PKG_CONFIG_PATH

  if [ $kind = static ]; then
    # The static libraries define no global name outside the project's: a program with its own
    # Sleep, list_new or on_interrupt links beside them. Weak definitions (the standard library's
    # templates, typeinfo) give way to any other and cannot clash.
    others=$(nm -C --defined-only -g "$prefix"/lib/libsmf_*.a | awk -F' ' 'NF>=3 && $2 ~ /^[TDBRC]$/ {$1=""; $2=""; sub(/^ +/, ""); print}' |
             grep -Ev '^(smf_|smf::|vlq_encode$|reverse_bytes$)' || true)
    [ -z "$others" ] || { echo "package: the static libraries define names without the project's prefix:"; echo "$others"; exit 1; }
    echo "package: the static libraries define only names with the project's prefix"
  fi
  if [ $kind = shared ]; then
    # Only the public functions leave the shared libraries.
    others=$(nm -D --defined-only "$prefix"/lib/libsmf_*.so | awk 'NF==3 && $2 ~ /[TW]/ {print $3}' |
             grep -Ev '^(smf_|vlq_encode$|reverse_bytes$|_init$|_fini$)' || true)
    [ -z "$others" ] || { echo "package: shared libraries export more than the public functions:"; echo "$others"; exit 1; }
    ls "$prefix"/lib/libsmf_player.so.* >/dev/null
    echo "package: shared libraries export only the public functions"
  fi
done

# A build with every device backend left out still builds and runs: device 0 says why it cannot
# open, and there are no ports.
cmake -S "$root" -B "$work/no-backends" -DCMAKE_BUILD_TYPE=Release -DSMF_BUILD_TESTS=OFF -DSMF_BUILD_BENCH=OFF \
      -DSMF_WITH_FLUIDSYNTH=OFF -DSMF_WITH_JACK=OFF -DSMF_WITH_ALSA=OFF >/dev/null
cmake --build "$work/no-backends" -j"$(nproc)" --target smf_cli smf_example_c >/dev/null
[ "$("$work/no-backends/app/smfplay" -l)" = "  0: No built-in synthesizer (built without FluidSynth)" ] ||
  { echo "package: a build without backends lists other devices"; exit 1; }
check_example "$work/no-backends/examples/smf_example_c" "no-backends-c"
(cd "$work/run/no-backends-c" && "$work/no-backends/app/smfplay" song.mid >/dev/null 2>"$work/no-backends.err") &&
  { echo "package: smfplay played without any device"; exit 1; }
grep -q "FluidSynth" "$work/no-backends.err" || { echo "package: no reason given for device 0"; exit 1; }
echo "package: a build without FluidSynth, JACK and ALSA says why device 0 does not open"

# A parent project: no tests, benchmarks or GoogleTest pulled in; its own target named platform.
cmake -S "$root/tests/package/parent_project" -B "$work/parent" -DSMF_SONG_SOURCE="$root" \
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON --no-warn-unused-cli >/dev/null
cmake --build "$work/parent" -j"$(nproc)" >/dev/null
check_example "$work/parent/parent_program" "parent-project"
if cmake --build "$work/parent" --target help | grep -Eq '(writer|player)_tests|timing_bench'; then
  echo "package: the parent project got the tests or benchmarks"; exit 1
fi

# The Debian package, installed as a system would install it, and used.
(cd "$work/lib-static" && cpack -G DEB >/dev/null)
deb=$(ls "$work"/lib-static/libsmf-song-dev_*.deb)
echo "package: $(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"
if [ "$(id -u)" -eq 0 ]; then
  apt-get install -y -qq "$deb" >/dev/null
  cmake -S "$root/examples" -B "$work/examples-deb" >/dev/null
  cmake --build "$work/examples-deb" -j"$(nproc)" >/dev/null
  check_example "$work/examples-deb/smf_example_c" "debian-package-c"
  apt-get remove -y -qq libsmf-song-dev >/dev/null
else
  echo "package: not root; the Debian package was built but not installed"
fi
