#!/usr/bin/env bash
# The Windows build of smfplay under the emulator (wine), beside the winmm.dll double: the
# listing shows the system's device names (CP932), a device chosen by part of its name plays a
# file (the demo's song) with the calls in order, and without the double (wine has no MIDI
# device) the open failure ends with status 1. Bytes are compared through files: CP932, "\r\n".
#   smfplay_checks.sh SMFPLAY.exe WINMM.dll EMULATOR [EMULATOR ARGS...]
set -euo pipefail
smfplay=$(realpath "$1") winmm=$(realpath "$2")
shift 2
emulator=("$@")
case "${emulator[0]}" in */*) emulator[0]=$(realpath "${emulator[0]}") ;; esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

mkdir "$work/run"
cp "$smfplay" "$work/run/smfplay.exe"
cp "$winmm" "$work/run/winmm.dll"
source "$(dirname "$0")/demo_song_calls.sh"
write_demo_song "$work/run/song.mid"

run() {  # run DOUBLE(yes|no) ARGS...: sets code; output in out, err
  local double=$1
  shift
  local overrides=""
  [ "$double" = yes ] && overrides="winmm=n"
  code=0
  (cd "$work/run" && WINEDLLOVERRIDES="$overrides" timeout 60 "${emulator[@]}" smfplay.exe "$@" \
    >"$work/out" 2>"$work/err" </dev/null) || code=$?
}

run yes -l
printf '  0: Double Wavetable Synth\r\n  1: ダブル外部音源ポート 1\r\n' | iconv -f UTF-8 -t CP932 >"$work/expected"
[ "$code" -eq 0 ] || fail "-l: status $code"
cmp -s "$work/out" "$work/expected" || { fail "-l: the listing differs"; od -c "$work/out" | head >&2; }
echo "listing: $(iconv -f CP932 -t UTF-8 <"$work/out" | tr -d '\r' | tr '\n' '|')"

rm -f "$work/run/winmm_calls.log"
run yes -d wavetable song.mid
[ "$code" -eq 0 ] || fail "play: status $code: $(cat "$work/err")"
check_demo_song_calls "$work/run/winmm_calls.log" || fail "play: device calls differ (expected < > made)"
echo "played song.mid on the device called *wavetable*: $(grep -c ShortMsg "$work/run/winmm_calls.log") short messages"

run yes -d nothing song.mid
[ "$code" -eq 1 ] || fail "unknown device: status $code, expected 1"
run yes -s 1:99 song.mid
[ "$code" -eq 2 ] || fail "bad start: status $code, expected 2"
run no song.mid
[ "$code" -eq 1 ] || fail "no device: status $code, expected 1"
printf 'デバイス0を開けません。-l でデバイスの一覧を表示できます。\r\n' | iconv -f UTF-8 -t CP932 >"$work/expected"
cmp -s "$work/err" "$work/expected" || { fail "no device: standard error differs"; od -c "$work/err" | head >&2; }
[ "$status" -eq 0 ] && echo "PASS (smfplay)"
exit $status
