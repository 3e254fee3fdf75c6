#!/usr/bin/env bash
# The library as other programs use it:
#  - the default build (build/, configured with no options) installed under a prefix other than
#    the one it was configured with, and the examples built against it with find_package (C, C++,
#    a C-only project) and pkg-config, and run;
#  - the Debian packages built as a maintainer builds them (dpkg-buildpackage), checked with
#    lintian and for what the issue tracker asked of them, the shared build installed under a
#    scratch prefix and used, then every package installed with apt-get into a clean Debian root
#    (debootstrap, cached outside the clone) and used there (tests/package/in_root.sh);
#  - builds where optional libraries are missing or left out, and a parent project.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work="$root/build-package"
cache=${SMF_CI_CACHE:-/var/cache/smf_song-ci}
jobs=$(nproc)
rm -rf "$work"; mkdir -p "$work"
bash "$root/scripts/install-deps.sh" build package
demo_hex=4d546864000000060000000101e04d54726b0000003f00903c7f8360803c7f00903e7f8360803e7f0090407f8f0080407f00ff51034c4b4000903c7f30803c7f00903e7f30803e7f0090407f814080407f00ff2f00
fail() { echo "package: $*"; exit 1; }

# Runs a built example in a folder of its own; it must save the demo melody's 85 bytes (device 0
# may or may not open here: playback is not what this checks).
check_example() {
  local program=$1 name=$2
  mkdir -p "$work/run/$name"
  (cd "$work/run/$name" && "$program" 0 song.mid </dev/null >/dev/null 2>&1) || fail "$name failed"
  [ "$(xxd -p "$work/run/$name/song.mid" | tr -d '\n')" = "$demo_hex" ] || fail "$name wrote another song"
  echo "package: $name saved the 85-byte song"
}

# The examples against an installed prefix: find_package (the examples' project in C and C++, and
# a project in C alone) and pkg-config. KIND is static or shared.
use_prefix() {
  local prefix=$1 kind=$2 libdir pc static=OFF pc_static=""
  libdir=$(dirname "$(find "$prefix" -name 'libsmf_writer.*' | head -1)")
  [ $kind = static ] && static=ON && pc_static=--static
  cmake -S "$root/examples" -B "$work/examples-$kind" -DCMAKE_PREFIX_PATH="$prefix" -DSMF_SONG_USE_STATIC_LIBS=$static >/dev/null
  cmake --build "$work/examples-$kind" -j"$jobs" >/dev/null
  cmake -S "$root/tests/package/c_only_project" -B "$work/c-only-$kind" -DCMAKE_PREFIX_PATH="$prefix" \
        -DSMF_SONG_USE_STATIC_LIBS=$static -DSMF_EXAMPLE_SOURCE="$root/examples/compose_and_play.c" >/dev/null
  cmake --build "$work/c-only-$kind" >/dev/null || fail "a C-only project does not link the $kind libraries"
  export LD_LIBRARY_PATH="$libdir"
  check_example "$work/examples-$kind/smf_example_c" "find_package-c-$kind"
  check_example "$work/examples-$kind/smf_example_cpp" "find_package-cpp-$kind"
  check_example "$work/c-only-$kind/c_only_example" "find_package-c-only-project-$kind"

  export PKG_CONFIG_PATH="$libdir/pkgconfig"
  pc=$(pkg-config --cflags --libs $pc_static smf_song)
  case "$pc" in *"-I$prefix/"*) ;; *) fail "pkg-config does not point into $prefix: $pc" ;; esac
  cc -std=c11 -Wall -Wextra -pedantic -o "$work/pc-c-$kind" "$root/examples/compose_and_play.c" $pc
  c++ -std=c++17 -Wall -Wextra -o "$work/pc-cpp-$kind" "$root/examples/compose_and_play.cpp" $pc
  check_example "$work/pc-c-$kind" "pkg-config-c-$kind"
  check_example "$work/pc-cpp-$kind" "pkg-config-cpp-$kind"
  cc -std=c11 -Wall -Wextra -pedantic -Werror -o "$work/headers-$kind" "$root/tests/package/headers_as_c.c" $pc
  "$work/headers-$kind"
  echo "package: headers compile as C11 ($kind)"
  if [ $kind = shared ]; then
    # pkg-config --static where only shared libraries are installed: no libsmf_platform to find.
    cc -std=c11 -o "$work/pc-static-flags-shared" "$root/examples/compose_and_play.c" $(pkg-config --cflags --libs --static smf_song) ||
      fail "pkg-config --static smf_song does not link in a prefix of shared libraries"
    check_example "$work/pc-static-flags-shared" "pkg-config-static-flags-in-a-shared-prefix"
  fi
  [ ! -e "$prefix/include/smf_song/smf_reader_old_names.h" ] || fail "the loader's old names are installed unasked"
  bash "$root/tests/package/consumer.sh" "$prefix" $kind "$work" "$root"
  unset LD_LIBRARY_PATH PKG_CONFIG_PATH
}

# Every name a library of ours defines for the linker, for the name checks below.
defined_names() {
  case "$1" in
    *.a) nm -C --defined-only -g "$1" | awk 'NF>=3 && $2 ~ /^[TDBRC]$/ {$1=""; $2=""; sub(/^ +/, ""); print}' ;;
    *) nm -D --defined-only "$1" | awk 'NF==3 && $2 ~ /[TWDBR]/ {print $3}' ;;
  esac
}

# ---- The default build, installed elsewhere than its configured prefix ------------------------
if [ ! -f "$root/build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$root/build" >/dev/null
fi
grep -q '^BUILD_SHARED_LIBS:BOOL=ON' "$root/build/CMakeCache.txt" &&
  fail "build/ was configured with BUILD_SHARED_LIBS=ON; this stage installs the default (static) build"
cmake --build "$root/build" -j"$jobs" >/dev/null
cmake --install "$root/build" --prefix "$work/prefix-static" >/dev/null
echo "package: installed (default build, static) under a prefix of its own:"
(cd "$work/prefix-static" && find . -type f -o -type l | sort | sed 's/^/  /')
use_prefix "$work/prefix-static" static

# The static libraries define no global name outside the project's: a program with its own
# Sleep, list_new or on_interrupt links beside them. Weak definitions (the standard library's
# templates, typeinfo) give way to any other and cannot clash.
others=$(for a in "$work"/prefix-static/lib/libsmf_*.a; do defined_names "$a"; done |
         grep -Ev '^(smf_|smf::|vlq_encode$|reverse_bytes$)' || true)
[ -z "$others" ] || fail "the static libraries define names without the project's prefix:"$'\n'"$others"
echo "package: the static libraries define only names with the project's prefix"

# ---- The Debian packages ---------------------------------------------------------------------
# Built from a copy of the tracked sources, as from a release tarball: nothing of build/ in it.
version=$(awk '/^#define SMF_VERSION_(MAJOR|MINOR|PATCH) / {v = v (v == "" ? "" : ".") $3} END {print v}' \
          "$root/writer/smf_api.h")
src="$work/deb/smf-song-$version"
mkdir -p "$src"
(cd "$root" && git ls-files -co --exclude-standard -z | tar --null -T - -cf - | tar -xf - -C "$src")
(cd "$src" && dpkg-buildpackage -b -us -uc -j"$jobs") >"$work/deb/build.log" 2>&1 ||
  { tail -40 "$work/deb/build.log"; fail "dpkg-buildpackage failed"; }
debs=("$work"/deb/*.deb)
main_debs=()
for deb in "${debs[@]}"; do
  case "$deb" in *-dbgsym_*) ;; *) main_debs+=("$deb") ;; esac
done
echo "package: built $(for d in "${debs[@]}"; do basename "$d"; done | tr '\n' ' ')"

# The version is said once, in the header; the Debian changelog must follow it.
deb_version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
[ "${deb_version%-*}" = "$version" ] || fail "debian/changelog says $deb_version, the header says $version"

echo "package: lintian:"
lintian --display-level '>=pedantic' --tag-display-limit 0 "${debs[@]}" 2>&1 | { grep -v 'running with root privileges' || true; } | tee "$work/lintian.txt" | sed 's/^/  /'
! grep -q '^E:' "$work/lintian.txt" || fail "lintian reports errors"
echo "package: lintian reports no errors ($(grep -c '^W:' "$work/lintian.txt" || true) warnings)"

# What lintian does not see: no file in two packages, the split and its fields, the libraries'
# dynamic sections, hardening, stripping.
dupes=$(for deb in "${main_debs[@]}"; do dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}'; done | sort | uniq -d)
[ -z "$dupes" ] || fail "files in more than one package: $dupes"
field() { dpkg-deb -f "$work/deb/$1"_*.deb "$2"; }
for lib in libsmf-writer1 libsmf-player1; do
  [ "$(field $lib Section)" = libs ] && [ "$(field $lib Multi-Arch)" = same ] || fail "$lib: not Section libs, Multi-Arch same"
  ctl="$work/deb/ctl-$lib"; dpkg-deb -e "$work/deb/$lib"_*.deb "$ctl"
  grep -qx 'activate-noawait ldconfig' "$ctl/triggers" || fail "$lib has no ldconfig trigger"
  ! ls "$ctl"/postinst >/dev/null 2>&1 || ! grep -q ldconfig "$ctl/postinst" || fail "$lib calls ldconfig from a maintainer script"
  [ -s "$ctl/shlibs" ] && [ -s "$ctl/symbols" ] || fail "$lib has no shlibs or symbols file"
done
field libsmf-song-dev Depends | grep -q "libsmf-player1 (= $deb_version)" || fail "libsmf-song-dev does not depend on its libraries' version"
smfplay_files=$(dpkg-deb -c "$work/deb/smfplay"_*.deb)   # read whole: grep -q would cut the pipe
player_files=$(dpkg-deb -c "$work/deb/libsmf-player1"_*.deb)
grep -q 'usr/share/man/man1/smfplay.1.gz' <<<"$smfplay_files" || fail "smfplay has no manual page"
grep -q 'usr/share/man/ja/man1/smfplay.1.gz' <<<"$smfplay_files" || fail "smfplay has no Japanese manual page"
grep -q 'usr/share/locale/en/LC_MESSAGES/smfplay.mo' <<<"$smfplay_files" || fail "smfplay has no English catalogue"
grep -q 'usr/share/locale/en/LC_MESSAGES/smf_song.mo' <<<"$player_files" || fail "libsmf-player1 has no English catalogue"
! field libsmf-song-dev Depends | grep -Eq 'fluidsynth|glib|jack|asound' ||
  fail "libsmf-song-dev depends on what only a static link needs: $(field libsmf-song-dev Depends)"
mkdir -p "$work/deb/tree"
for deb in "${main_debs[@]}"; do dpkg-deb -x "$deb" "$work/deb/tree"; done
for pc in "$work"/deb/tree/usr/lib/*/pkgconfig/*.pc; do
  grep -qx 'prefix=/usr' "$pc" || fail "$(basename "$pc") does not say prefix=/usr: $(grep '^prefix=' "$pc")"
done
elves=$(find "$work/deb/tree" -type f \( -name '*.so.*' -o -path '*/bin/*' \))
for elf in $elves; do
  name=${elf#"$work/deb/tree"}
  ! readelf -d "$elf" | grep -Eq '\((RUNPATH|RPATH)\)' || fail "$name has a RUNPATH"
  readelf -lW "$elf" | grep -q GNU_RELRO || fail "$name is not linked with RELRO"
  readelf -d "$elf" | grep -Eq 'BIND_NOW|FLAGS.*NOW' || fail "$name is not linked with BIND_NOW"
  ! readelf -SW "$elf" | grep -Eq ' \.(symtab|debug_info) ' || fail "$name is not stripped"
done
readelf -hW "$work/deb/tree/usr/bin/smfplay" | grep -q 'DYN' || fail "smfplay is not a position-independent executable"
echo "package: no file in two packages; libraries in Section libs, Multi-Arch same, with shlibs, symbols and an"
echo "package: ldconfig trigger; smfplay has its manual page; every binary stripped, RELRO, BIND_NOW, no RUNPATH"

# A shared build as an outsider makes one (no option but BUILD_SHARED_LIBS), installed under a
# prefix of its own: the same checks as above. (The Debian build's pkg-config files say
# prefix=/usr plainly, so they serve only where the packages are installed: the clean root below.)
cmake -S "$root" -B "$work/build-shared" -DBUILD_SHARED_LIBS=ON -DSMF_BUILD_TESTS=OFF -DSMF_BUILD_BENCH=OFF \
      -DSMF_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$work/build-shared" -j"$jobs" >/dev/null
cmake --install "$work/build-shared" --prefix "$work/prefix-shared" >/dev/null
use_prefix "$work/prefix-shared" shared
# Only the public functions leave the shared libraries.
others=$(for so in $(find "$work/prefix-shared" -name 'libsmf_*.so'); do defined_names "$so"; done |
         grep -Ev '^(smf_|vlq_encode$|reverse_bytes$|_init$|_fini$)' || true)
[ -z "$others" ] || fail "shared libraries export more than the public functions:"$'\n'"$others"
echo "package: shared libraries export only the public functions"

# Debian's libsmf0 exports smf_load and other smf_ names: a program linking it and us must get
# each function from the library that means it, whatever the link order.
(cd "$work" && apt-get download -qq -o APT::Sandbox::User=root libsmf0 >/dev/null) || fail "apt-get download libsmf0 failed"
dpkg-deb -x "$work"/libsmf0_*.deb "$work/libsmf0"
nm -D --defined-only "$work"/libsmf0/usr/lib/*/libsmf.so.0 | awk '{print $3}' | sed 's/@.*//' | sort -u >"$work/libsmf0.names"
ours=$( (for so in $(find "$work/prefix-shared" -name 'libsmf_*.so'); do defined_names "$so"; done
         for a in "$work"/prefix-static/lib/libsmf_*.a; do defined_names "$a"; done) | sort -u)
clash=$(comm -12 "$work/libsmf0.names" <(printf '%s\n' "$ours") || true)
[ -z "$clash" ] || fail "names that libsmf0 defines too: $clash"
echo "package: no name of ours is defined by Debian's libsmf0 ($(wc -l <"$work/libsmf0.names") names)"

# ---- Every package installed into a clean Debian root, and used there ------------------------
base=$(bash "$root/tests/package/clean_root.sh" "$cache")
echo "package: clean root $base"
inside="$work/in-root"
mkdir -p "$inside/examples-src"
cp "${main_debs[@]}" "$root/tests/package/in_root.sh" "$inside/"
cp -r "$root/examples" "$root/tests/package/c_only_project" "$inside/examples-src/"
cp "$root/examples"/compose_and_play.c* "$root/tests/package/headers_as_c.c" "$root/tests/package/writer_only.c" "$inside/examples-src/"
# In a mount namespace of its own, so that no mount outlives the run however it ends. An overlay
# keeps the cached root as it was made; where the system cannot make one, a copy serves.
unshare --mount --propagation private bash -c '
  set -euo pipefail
  base=$1 layer=$2 inside=$3
  mkdir -p "$layer/upper" "$layer/work" "$layer/merged"
  if ! mount -t overlay overlay -o "lowerdir=$base,upperdir=$layer/upper,workdir=$layer/work" "$layer/merged" 2>/dev/null; then
    rmdir "$layer/merged"; cp -a "$base" "$layer/merged"
  fi
  mkdir "$layer/merged/smf-package"
  mount --bind "$inside" "$layer/merged/smf-package"
  mount -t proc proc "$layer/merged/proc"
  cp /etc/resolv.conf "$layer/merged/etc/resolv.conf" 2>/dev/null || true
  chroot "$layer/merged" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    bash /smf-package/in_root.sh /smf-package </dev/null
' _ "$base" "$work/root" "$inside"

# ---- A source tarball, built on its own ------------------------------------------------------
# What git archive gives of the last commit, configured with no options, built and tested with
# nothing of the clone around it.
mkdir -p "$work/tarball"
(cd "$root" && git archive --format=tar --prefix=smf-song-$version/ HEAD) | tar -xf - -C "$work/tarball"
cmake -S "$work/tarball/smf-song-$version" -B "$work/tarball/build" >"$work/tarball/cmake.log"
cmake --build "$work/tarball/build" -j"$jobs" >"$work/tarball/build.log" 2>&1 ||
  { tail -30 "$work/tarball/build.log"; fail "the source tarball does not build"; }
(cd "$work/tarball/build" && ctest --output-on-failure --timeout 600 </dev/null >"$work/tarball/ctest.log" 2>&1) ||
  { grep -E 'Failed|\*\*\*' "$work/tarball/ctest.log" | head -20; fail "the source tarball's tests fail"; }
echo "package: the source tarball (git archive) builds and passes its tests: $(grep 'tests passed' "$work/tarball/ctest.log")"

# ---- Optional libraries missing, or left out -------------------------------------------------
# pkg-config finds nothing and GoogleTest is missing: a plain configure still builds everything
# else and its tests pass; device 0 says why it cannot open, and there are no ports.
mkdir -p "$work/empty-pkgconfig"
PKG_CONFIG_LIBDIR="$work/empty-pkgconfig" PKG_CONFIG_PATH="" \
  cmake -S "$root" -B "$work/nothing-found" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$work/nothing-found.cmake.log"
grep -q 'GoogleTest not found' "$work/nothing-found.cmake.log" || fail "no message that the GoogleTest suites are left out"
cmake --build "$work/nothing-found" -j"$jobs" >/dev/null
(cd "$work/nothing-found" && ctest --output-on-failure --timeout 120 </dev/null >"$work/nothing-found.ctest.log") ||
  { cat "$work/nothing-found.ctest.log"; fail "the tests of a build without optional libraries fail"; }
echo "package: pkg-config finding nothing, no GoogleTest: built; $(grep 'tests passed' "$work/nothing-found.ctest.log")"
[ "$("$work/nothing-found/app/smfplay" -l)" = "  0: No built-in synthesizer (built without FluidSynth)" ] ||
  fail "a build without backends lists other devices"
check_example "$work/nothing-found/examples/smf_example_c" "no-backends-c"
(cd "$work/run/no-backends-c" && "$work/nothing-found/app/smfplay" song.mid >/dev/null 2>"$work/no-backends.err") &&
  fail "smfplay played without any device"
grep -q "FluidSynth" "$work/no-backends.err" || fail "no reason given for device 0"
echo "package: a build without FluidSynth, JACK and ALSA says why device 0 does not open"

# FluidSynth left out where everything else is there: the tests that need it step aside, the
# rest (GoogleTest suites, JACK end-to-end tools) still builds and links.
cmake -S "$root" -B "$work/no-fluidsynth" -DSMF_WITH_FLUIDSYNTH=OFF >/dev/null
cmake --build "$work/no-fluidsynth" -j"$jobs" >/dev/null
[ -x "$work/no-fluidsynth/tests/player_tests" ] && [ ! -e "$work/no-fluidsynth/tests/synth/synth_message_tests" ] ||
  fail "with SMF_WITH_FLUIDSYNTH=OFF the test suites are not as expected"
echo "package: -DSMF_WITH_FLUIDSYNTH=OFF builds and links, the synthesizer's tests left out"

# ---- A parent project ------------------------------------------------------------------------
# No tests, benchmarks or GoogleTest pulled in; its own target named platform; and with
# SMF_BUILD_PROGRAMS=OFF the libraries alone.
cmake -S "$root/tests/package/parent_project" -B "$work/parent" -DSMF_SONG_SOURCE="$root" \
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DSMF_BUILD_PROGRAMS=OFF --no-warn-unused-cli >/dev/null
cmake --build "$work/parent" -j"$jobs" >/dev/null
check_example "$work/parent/parent_program" "parent-project"
targets=$(cmake --build "$work/parent" --target help)
if grep -Eq '(writer|player)_tests|timing_bench|smf_demo|smf_cli' <<<"$targets"; then
  fail "the parent project got tests, benchmarks or programs it did not ask for"
fi
cmake -S "$root/tests/package/parent_project" -B "$work/parent-programs" -DSMF_SONG_SOURCE="$root" \
      -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON --no-warn-unused-cli >/dev/null
targets=$(cmake --build "$work/parent-programs" --target help)
grep -q smf_cli <<<"$targets" || fail "a parent project gets no smfplay by default"
echo "package: a parent project gets the libraries, and the programs unless SMF_BUILD_PROGRAMS=OFF"
