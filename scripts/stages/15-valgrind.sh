#!/usr/bin/env bash
# The demo and the writer, player and reader suites under valgrind's memcheck: no memory error and no
# byte definitely or indirectly lost in our code (the system libraries' own are suppressed).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build"
start=$SECONDS
memcheck=(valgrind --quiet --error-exitcode=97 --leak-check=full --errors-for-leak-kinds=definite,indirect
          --show-leak-kinds=definite,indirect --suppressions="$root/tests/sanitizers/valgrind.supp")
"${memcheck[@]}" "$build/tests/writer_tests" --gtest_brief=1 >/dev/null
"${memcheck[@]}" "$build/tests/player_tests" --gtest_brief=1 >/dev/null
"${memcheck[@]}" "$build/tests/reader_tests" --gtest_brief=1 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && "${memcheck[@]}" "$build/app/smf_demo" >/dev/null </dev/null)
cmp -s "$work/test.mid" <(xxd -r -p <<< "4D546864000000060000000101E04D54726B0000003F00903C7F8360803C7F00903E7F8360803E7F0090407F8F0080407F00FF51034C4B4000903C7F30803C7F00903E7F30803E7F0090407F814080407F00FF2F00")
echo "valgrind: writer, player and reader suites and demo clean ($((SECONDS - start)) s)"
