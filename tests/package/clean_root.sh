#!/usr/bin/env bash
# Prints the path of a minimal Debian root of this machine's release (debootstrap, minbase) with
# a compiler, make, CMake and pkg-config: a machine on which nothing of this project was ever
# installed. It is made once and kept in CACHE (default /var/cache/smf_song-ci), outside any
# clone: making it takes minutes, using it seconds. A root is complete only once renamed into
# place, so an interrupted run leaves nothing that a later one would take for finished.
#   clean_root.sh [CACHE]
# The root is never changed after it is made: callers lay an overlay on it (see in_root.sh).
set -euo pipefail
cache=${1:-/var/cache/smf_song-ci}
. /etc/os-release
suite=$VERSION_CODENAME
tools=g++,make,cmake,pkg-config
# What the project's packages depend on, downloaded into the root's own archive cache (not
# installed), so that each run installs them without fetching them again. The packages' Depends
# still decide what gets installed.
prefetch=(libasound2-dev libjack-jackd2-dev libfluidsynth-dev libglib2.0-dev)
key=$(printf '%s|%s|%s' "$suite" "$tools" "${prefetch[*]}" | sha1sum | cut -c1-12)
root=$cache/root-$suite-$key
if [ -e "$root/.complete" ]; then
  echo "$root"
  exit 0
fi

command -v debootstrap >/dev/null || { echo "clean_root.sh: debootstrap is not installed" >&2; exit 1; }
# The Debian archive this machine installs from, with its updates and security suites.
mapfile -t sources < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT) $(ORIGIN) $(CODENAME)' |
  awk -v s="$suite" '$4 == "Debian" && $5 ~ "^" s "(-|$)" && $3 == "main" {print "deb " $1 " " $2 " main"}' | sort -u)
mirror=$(printf '%s\n' "${sources[@]}" | awk -v s="$suite" '$3 == s {print $2; exit}')
[ -n "$mirror" ] || { echo "clean_root.sh: apt knows no Debian mirror for $suite (apt-get update first)" >&2; exit 1; }

mkdir -p "$cache"
partial=$root.partial
rm -rf "$partial" "$root"  # left by a run that was stopped half-way
log=$cache/debootstrap-$key.log
if ! debootstrap --variant=minbase --include="$tools" "$suite" "$partial" "$mirror" >"$log" 2>&1; then
  echo "clean_root.sh: debootstrap failed, last lines of $log:" >&2
  tail -20 "$log" >&2
  exit 1
fi
printf '%s\n' "${sources[@]}" >"$partial/etc/apt/sources.list"
if ! unshare --mount --propagation private bash -c '
    set -e
    root=$1; shift
    mount -t proc proc "$root/proc"
    chroot "$root" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive chroot "$root" apt-get install -y -qq --download-only --no-install-recommends "$@"
  ' _ "$partial" "${prefetch[@]}" >>"$log" 2>&1; then
  echo "clean_root.sh: preparing the root failed, last lines of $log:" >&2
  tail -20 "$log" >&2
  exit 1
fi
touch "$partial/.complete"
mv "$partial" "$root"
# Roots made for other tool lists are of no further use: each is over a gigabyte.
for old in "$cache"/root-*; do
  [ "$old" = "$root" ] || rm -rf "$old"
done
echo "$root"
