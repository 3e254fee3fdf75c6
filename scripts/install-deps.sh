#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing.
#   install-deps.sh build   compiler, CMake, pkg-config, msgfmt (gettext), the device backends'
#                           libraries (ALSA, JACK, FluidSynth) and a GM soundfont
#   install-deps.sh test    the above plus GoogleTest and every tool the test suite drives, a
#                           32-bit compiler (the records' layout) and the en_US.UTF-8 locale
#   install-deps.sh package Debian packaging tools, lintian, and debootstrap for a clean root
#   install-deps.sh windows mingw-w64 and 32/64-bit wine
set -euo pipefail

build_pkgs=(build-essential cmake pkg-config gettext libjack-jackd2-dev libfluidsynth-dev libasound2-dev libglib2.0-dev fluid-soundfont-gm- timgm6mb-soundfont)
test_pkgs=(googletest libgtest-dev jackd2 fluidsynth timidity aubio-tools sox python3-mido tmux
           libsndfile1-dev valgrind clang-14 libclang-rt-14-dev gnuplot-nox procps xxd
           locales gcc-multilib)
package_pkgs=(debhelper dpkg-dev fakeroot lintian debootstrap)
windows_pkgs=(mingw-w64 g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine32:i386 wine64)

want=()
for group in "$@"; do
  case "$group" in
    build) want+=("${build_pkgs[@]}") ;;
    test) want+=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
    package) want+=("${package_pkgs[@]}") ;;
    windows) want+=("${windows_pkgs[@]}") ;;
    *) echo "install-deps.sh: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  case "$p" in *-) continue ;; esac          # a trailing '-' marks a package we never pull in
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps.sh: missing packages (${missing[*]}); run as root or install them" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
for p in "${missing[@]}"; do
  case "$p" in *:i386) dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386 ;; esac
done
# jackd2 asks whether to enable realtime scheduling; answer it up front.
echo "jackd2 jackd/tweak_rt_limits boolean false" | debconf-set-selections
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The English runs of smfplay want a locale gettext honours; a fresh Debian has only C.UTF-8
# (where LANGUAGE=en works too, and the tests fall back to it).
for group in "$@"; do
  if [ "$group" = test ] && ! locale -a 2>/dev/null | grep -qix 'en_US.utf8'; then
    localedef -i en_US -f UTF-8 en_US.UTF-8
  fi
done
