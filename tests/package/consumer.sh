#!/usr/bin/env bash
# A program built as outsiders build it, against an installed prefix with the flags pkg-config
# gives (PKG_CONFIG_PATH and LD_LIBRARY_PATH set by the caller):
#  - its own vlq_encode and reverse_bytes change nothing of the song file the library writes;
#  - a report callback takes every text of the player and standard output stays empty;
#  - the result texts and smfplay --help in English where the locale asks, Japanese in C.
#   consumer.sh PREFIX KIND WORK ROOT     KIND: static or shared
set -euo pipefail
prefix=$1 kind=$2 work=$3 root=$4
fail() { echo "package: consumer ($kind): $*"; exit 1; }
static=""; [ "$kind" = static ] && static=--static
flags=$(pkg-config --cflags --libs $static smf_song)
mkdir -p "$work/consumer-$kind"
cd "$work/consumer-$kind"

cc -std=c11 -Wall -Wextra -o own_helpers "$root/tests/package/own_helpers.c" $flags ||
  fail "a program with its own vlq_encode does not link"
./own_helpers song.mid >/dev/null || fail "a program's own vlq_encode changed the song the library wrote"
echo "package: consumer ($kind): a program's own vlq_encode and reverse_bytes leave the song as it is"

cc -std=c11 -Wall -Wextra -o report_texts "$root/tests/package/report_texts.c" $flags
LC_ALL=C ./report_texts >out.txt 2>texts.txt || { cat texts.txt; fail "the report callback did not get the texts"; }
[ ! -s out.txt ] || fail "the player printed on standard output with a report callback set: $(cat out.txt)"
grep -q $'^3\tデバイスのオープンに失敗しました$' texts.txt || fail "no failure text in the callback: $(cat texts.txt)"
sf2=/usr/share/sounds/sf2/TimGM6mb.sf2
if [ -r "$sf2" ]; then
  LC_ALL=C ./report_texts song.wav >out.txt 2>texts.txt || { cat texts.txt; fail "a rendering's texts did not reach the callback"; }
  [ ! -s out.txt ] || fail "the player printed while rendering with a report callback set"
  grep -q $'^1\t0:00:01$' texts.txt || fail "no position in the callback: $(cat texts.txt)"
  grep -q $'^2\t再生を終了します$' texts.txt || fail "no end text in the callback: $(cat texts.txt)"
fi
# The shared library finds its catalogue beside itself wherever the prefix went; a static one,
# linked into a program elsewhere, where the build was configured to install it.
if [ "$kind" = shared ]; then
  LC_ALL=C.UTF-8 LANGUAGE=en ./report_texts >/dev/null 2>texts.txt || true
  grep -q $'^3\tCould not open the device$' texts.txt && grep -q $'^result\tthe device could not be opened$' texts.txt ||
    fail "the library's texts are not in English where the locale asks: $(cat texts.txt)"
fi
echo "package: consumer ($kind): the report callback takes the texts, nothing printed"

smfplay="$prefix/bin/smfplay"
if [ -x "$smfplay" ]; then
  [ "$(LC_ALL=C "$smfplay" --help | head -1)" = "使い方: smfplay [オプション] ファイル.mid..." ] ||
    fail "smfplay --help is not Japanese in the C locale"
  [ "$(LC_ALL=C.UTF-8 LANGUAGE=en "$smfplay" --help | head -1)" = "Usage: smfplay [options] file.mid..." ] ||
    fail "smfplay --help is not English with LANGUAGE=en"
  if locale -a 2>/dev/null | grep -qix en_US.utf8; then
    [ "$(env -u LANGUAGE -u LC_ALL LANG=en_US.UTF-8 "$smfplay" --help | head -1)" = "Usage: smfplay [options] file.mid..." ] ||
      fail "smfplay --help is not English in en_US.UTF-8"
  fi
  [ "$("$smfplay" --version)" = "smfplay $(pkg-config --modversion smf_song)" ] || fail "smfplay --version disagrees with pkg-config"
  echo "package: consumer ($kind): smfplay --help in English and in Japanese (C), --version $("$smfplay" --version)"
fi
