#!/usr/bin/env bash
# The public records' layout check (abi_check.c) compiled for 32-bit x86 with -m32; skipped
# (exit 77) where the compiler cannot build 32-bit programs (Debian: gcc-multilib).
set -euo pipefail
cc=$1 src=$2; shift 2
out=$(mktemp -d); trap 'rm -rf "$out"' EXIT
echo 'int main(void) { return 0; }' >"$out/probe.c"
"$cc" -m32 -o "$out/probe" "$out/probe.c" 2>/dev/null || { echo "no 32-bit compiler here"; exit 77; }
"$cc" -m32 -std=c11 -Wall -Wextra "$@" -o "$out/abi32" "$src/tests/package/abi_check.c"
"$out/abi32"
