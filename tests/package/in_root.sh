#!/usr/bin/env bash
# Runs inside a clean Debian root (see clean_root.sh) as root: installs the project's Debian
# packages one by one with apt-get, as a user would, then builds the C and C++ examples against
# them every way the README shows (pkg-config and find_package; shared and static; a C-only CMake
# project) and runs each. Nothing of the project but these packages and the sources of the
# programs built here is in the root.
#   in_root.sh DIR     DIR holds the .deb files and a copy of examples/ and tests/package/
set -euo pipefail
dir=$1
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
demo_hex=4d546864000000060000000101e04d54726b0000003f00903c7f8360803c7f00903e7f8360803e7f0090407f8f0080407f00ff51034c4b4000903c7f30803c7f00903e7f30803e7f0090407f814080407f00ff2f00
fail() { echo "package (clean root): $*"; exit 1; }

cd "$dir"
for package in libsmf-writer1 libsmf-player1 libsmf-song-dev smfplay; do
  deb=$(ls ./"${package}"_*.deb)
  apt-get install -y -qq --no-install-recommends "$deb" >apt-"$package".log 2>&1 ||
    { cat apt-"$package".log; fail "apt-get install $deb failed"; }
  echo "package (clean root): installed $(basename "$deb")"
done

# The -dev package alone (no development files of the system libraries) serves a shared link.
for dev in libfluidsynth-dev libglib2.0-dev; do
  ! dpkg -s "$dev" >/dev/null 2>&1 || fail "libsmf-song-dev pulled in $dev"
done
cc -std=c11 -Wall -Wextra -o shared-only examples-src/compose_and_play.c $(pkg-config --cflags --libs smf_song) ||
  fail "a shared link needs more than libsmf-song-dev"
echo "package (clean root): libsmf-song-dev alone serves a shared link ($(dpkg -l | grep -c '^ii') packages installed)"
# A static link needs the development files the package suggests.
apt-get install -y -qq --no-install-recommends libasound2-dev libjack-jackd2-dev libfluidsynth-dev libglib2.0-dev \
  >apt-suggested.log 2>&1 || { cat apt-suggested.log; fail "apt-get install of the suggested packages failed"; }

# smfplay from its package: it runs, lists device 0, and has its manual page.
smfplay -l >smfplay-list.out || fail "smfplay -l failed"
grep -q '^  0: ' smfplay-list.out || fail "smfplay -l lists no device 0"
[ -f /usr/share/man/man1/smfplay.1.gz ] || fail "smfplay has no manual page"
[ -f /usr/share/man/ja/man1/smfplay.1.gz ] || fail "smfplay has no Japanese manual page"
[ "$(LC_ALL=C smfplay --help | head -1)" = "使い方: smfplay [オプション] ファイル.mid..." ] || fail "smfplay --help is not Japanese in C"
[ "$(LC_ALL=C.UTF-8 LANGUAGE=en smfplay --help | head -1)" = "Usage: smfplay [options] file.mid..." ] ||
  fail "smfplay --help is not English with LANGUAGE=en"
echo "package (clean root): smfplay -l runs: $(head -1 smfplay-list.out)"

# The public headers need nothing from the libraries' dependencies: pkg-config gives our include
# folder alone, and a program's own feature macros stay its own, even with -Werror.
# (The .pc files find their prefix from their own place: the folder comes as a path through it.)
cflags=$(pkg-config --cflags smf_song)
read -r -a flags <<<"$cflags"
[ ${#flags[@]} -eq 1 ] && [ "$(realpath -m "${flags[0]#-I}")" = /usr/include/smf_song ] ||
  fail "pkg-config --cflags smf_song gives '$cflags', not our include folder alone"
cc -std=c11 -D_XOPEN_SOURCE=700 -Wall -Wextra -pedantic -Werror -o headers-xopen examples-src/headers_as_c.c \
   $(pkg-config --cflags --libs smf_song) || fail "the headers do not compile with a program's own _XOPEN_SOURCE"
./headers-xopen || fail "headers_as_c failed"
echo "package (clean root): pkg-config --cflags smf_song is '$cflags'; the headers compile with -D_XOPEN_SOURCE=700 -Werror"

# check NAME PROGRAM LINK: runs the program in a folder of its own; it must save the demo
# melody's 85 bytes (device 0 cannot open here: playback is not what this checks) and be linked
# as LINK says: shared (it needs libsmf_player.so.1) or static (it needs no library of ours).
check() {
  local name=$1 program link=$3 needed
  program=$(realpath "$2")
  rm -rf "run-$name"; mkdir "run-$name"
  (cd "run-$name" && "$program" 0 song.mid </dev/null >out 2>err) || { cat "run-$name/err"; fail "$name failed"; }
  [ "$(od -An -v -tx1 "run-$name/song.mid" | tr -d ' \n')" = "$demo_hex" ] || fail "$name wrote another song"
  needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(libsmf_[^]]*\)\]/\1/p' | sort | tr '\n' ' ')
  case $link in
    shared) [ "$needed" = "libsmf_player.so.1 libsmf_writer.so.1 " ] || fail "$name needs '$needed', not both shared libraries" ;;
    static) [ -z "$needed" ] || fail "$name, linked statically, needs $needed" ;;
  esac
  echo "package (clean root): $name saved the 85-byte song ($link)"
}

src=examples-src
# pkg-config: smf_song takes the shared libraries, smf_song_static the static ones.
cc -std=c11 -Wall -Wextra -pedantic -Werror -o pc-c-shared $src/compose_and_play.c $(pkg-config --cflags --libs smf_song)
c++ -std=c++17 -Wall -Wextra -Werror -o pc-cpp-shared $src/compose_and_play.cpp $(pkg-config --cflags --libs smf_song)
cc -std=c11 -Wall -Wextra -pedantic -Werror -o pc-c-static $src/compose_and_play.c $(pkg-config --cflags --libs smf_song_static)
c++ -std=c++17 -Wall -Wextra -Werror -o pc-cpp-static $src/compose_and_play.cpp $(pkg-config --cflags --libs smf_song_static)
check pkg-config-c pc-c-shared shared
check pkg-config-cpp pc-cpp-shared shared
check pkg-config-c-static pc-c-static static
check pkg-config-cpp-static pc-cpp-static static

# The writer and loader alone, from C, statically: the C++ runtime comes with the .pc file.
cc -std=c11 -Wall -Wextra -pedantic -Werror -o writer-only $src/writer_only.c $(pkg-config --cflags --libs smf_song_writer_static)
./writer-only || fail "the writer alone (static) failed"
cc -std=c11 -Wall -Wextra -pedantic -Werror -o writer-only-shared $src/writer_only.c $(pkg-config --cflags --libs smf_song_writer)
./writer-only-shared || fail "the writer alone (shared) failed"
echo "package (clean root): the writer and loader alone link from C through smf_song_writer and smf_song_writer_static"

# find_package: the examples' own project (C and C++), and a project in C alone; the shared
# libraries by default, the static ones when asked for.
for kind in shared static; do
  static=OFF; [ $kind = static ] && static=ON
  cmake -S $src/examples -B examples-$kind -DSMF_SONG_USE_STATIC_LIBS=$static >cmake-examples-$kind.log 2>&1 ||
    { cat cmake-examples-$kind.log; fail "find_package (examples, $kind) failed"; }
  cmake --build examples-$kind -j2 >build-examples-$kind.log 2>&1 || { cat build-examples-$kind.log; fail "examples ($kind) do not build"; }
  check find_package-c-$kind examples-$kind/smf_example_c $kind
  check find_package-cpp-$kind examples-$kind/smf_example_cpp $kind
  cmake -S $src/c_only_project -B c-only-$kind -DSMF_SONG_USE_STATIC_LIBS=$static \
        -DSMF_EXAMPLE_SOURCE="$dir/$src/compose_and_play.c" >cmake-c-only-$kind.log 2>&1 ||
    { cat cmake-c-only-$kind.log; fail "find_package (C-only project, $kind) failed"; }
  cmake --build c-only-$kind >build-c-only-$kind.log 2>&1 || { cat build-c-only-$kind.log; fail "the C-only project ($kind) does not link"; }
  check find_package-c-only-$kind c-only-$kind/c_only_example $kind
done

# Removing the packages leaves none of their files behind.
apt-get purge -y -qq smfplay libsmf-song-dev libsmf-player1 libsmf-writer1 >/dev/null 2>&1
left=$(ls /usr/include/smf_song /usr/bin/smfplay /usr/lib/*/libsmf_* /usr/lib/*/cmake/smf_song 2>/dev/null || true)
[ -z "$left" ] || fail "files left after purging the packages: $left"
echo "package (clean root): purged, nothing left behind"
