#!/usr/bin/env bash
# Runs the Windows build of the demo program through the emulator (wine) in a fresh folder and
# checks what it leaves there and prints:
#   demo_checks.sh CHECK DEMO.exe WINMM.dll EMULATOR [EMULATOR ARGS...]
# CHECK is one of
#   no_device          wine has no MIDI device: test.mid, the start and open-failure texts, status 0
#   winmm_double       a copy of the program beside the winmm.dll double: also the position display,
#                      the end text, and the device calls in order
#   unwritable_folder  a folder named test.mid is in the way: the file-open failure text on
#                      standard error, nothing on standard output, status 1
# Output is compared byte for byte: CP932 texts, and "\n" written as "\r\n" by the text-mode stdout.
set -euo pipefail
check=$1 demo=$(realpath "$2") winmm=$(realpath "$3")
shift 3
emulator=("$@")
case "${emulator[0]}" in */*) emulator[0]=$(realpath "${emulator[0]}") ;; esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

fail() {
  echo "FAIL ($check): $*" >&2
  echo "-- standard output:" >&2; od -c "$work/out" | head -20 >&2
  echo "-- standard error:" >&2; head -20 "$work/err" >&2
  exit 1
}

# Writes the program's text as the Windows build prints it.
expect_text() {
  printf "$1" | iconv -f UTF-8 -t CP932 > "$2"
}

source "$(dirname "$0")/demo_song_calls.sh"
write_demo_song "$work/expected.mid"

# Runs the program with the folder as its current folder; sets status.
run_demo() {
  local folder=$1 program=$2
  status=0
  (cd "$folder" && timeout 60 "${emulator[@]}" "$program" >"$work/out" 2>"$work/err") || status=$?
}

case "$check" in
no_device)
  mkdir "$work/run"
  run_demo "$work/run" "$demo"
  [ "$status" -eq 0 ] || fail "status $status, expected 0"
  expect_text '再生を開始します\r\nデバイスのオープンに失敗しました\r\n' "$work/expected.out"
  cmp -s "$work/out" "$work/expected.out" || fail "output differs from the expected CP932 texts"
  cmp -s "$work/run/test.mid" "$work/expected.mid" || fail "test.mid differs from the demo song"
  ;;

winmm_double)
  mkdir "$work/run"
  cp "$demo" "$work/run/smf_demo.exe"
  cp "$winmm" "$work/run/winmm.dll"
  WINEDLLOVERRIDES="winmm=n" run_demo "$work/run" smf_demo.exe
  [ "$status" -eq 0 ] || fail "status $status, expected 0"
  [ -f "$work/run/winmm_calls.log" ] || fail "the winmm.dll double was not loaded (no call log)"

  # Start text, then only position displays (19 backspaces and h:mm:ss) ending at 0:00:06, then
  # the end text.
  expect_text '再生を開始します\r\n' "$work/start"
  expect_text '\r\n再生を終了します\r\n' "$work/end"
  total=$(wc -c <"$work/out") start=$(wc -c <"$work/start") end=$(wc -c <"$work/end")
  [ "$total" -gt $((start + end)) ] || fail "output too short"
  head -c "$start" "$work/out" | cmp -s - "$work/start" || fail "does not begin with the start text"
  tail -c "$end" "$work/out" | cmp -s - "$work/end" || fail "does not end with the end text"
  positions=$(tail -c +$((start + 1)) "$work/out" | head -c $((total - start - end)) | tr '\b' B)
  grep -Eqx '(B{19}[0-9]+:[0-9]{2}:[0-9]{2})+' <<<"$positions" || fail "unexpected text between start and end"
  [ "${positions: -7}" = "0:00:06" ] || fail "last position ${positions: -7}, expected 0:00:06"

  check_demo_song_calls "$work/run/winmm_calls.log" || fail "device calls differ (expected < > sent)"
  echo "note messages at (ms after the double was loaded):" \
    $(awk '$1 == "midiOutShortMsg" { print $3 }' "$work/run/winmm_calls.log")
  cmp -s "$work/run/test.mid" "$work/expected.mid" || fail "test.mid differs from the demo song"
  ;;

unwritable_folder)
  mkdir -p "$work/run/test.mid"
  run_demo "$work/run" "$demo"
  [ "$status" -eq 1 ] || fail "status $status, expected 1"
  expect_text 'ファイルオープンに失敗しました\r\n' "$work/expected.err"
  cmp -s "$work/err" "$work/expected.err" || fail "standard error differs from the expected CP932 text"
  [ ! -s "$work/out" ] || fail "the failure went to standard output"
  ;;

*)
  echo "demo_checks.sh: unknown check '$check'" >&2
  exit 2
  ;;
esac
echo "PASS ($check)"
