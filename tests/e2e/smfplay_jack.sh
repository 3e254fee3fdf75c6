#!/usr/bin/env bash
# smfplay on a private JACK server, heard by an independent receiver: the listing shows the
# receivers' ports under their numbers; a format-1 file (written by mido) played on a port chosen
# by part of its name arrives byte for byte and on time; from a start position the passed-over
# part is chased at once and the rest keeps its times after the start; Ctrl+C silences the port
# at once and ends the program as interrupted; a file that cannot be read, an unknown device name
# and a bad usage end with their statuses.
#   smfplay_jack.sh SMFPLAY MIDI_RECEIVER SONG_SCRIPT
source "$(dirname "$0")/e2e_lib.sh"
smfplay=$1 receiver=$2 song=$3
status=0
fail() { echo "FAIL: $*"; status=1; }

e2e_start_jack "smf-e2e-smfplay-$$"
e2e_start_receiver "$receiver" decoy "$e2e_work/decoy.txt"
e2e_start_receiver "$receiver" listener "$e2e_work/heard.txt"
listener_pid=${e2e_pids[-1]}
/usr/bin/python3 "$song" write "$e2e_work/song.mid"

echo "smfplay -l:"
"$smfplay" -l >"$e2e_work/list.txt" 2>&1 || fail "smfplay -l ended with status $?"
sed 's/^/  | /' "$e2e_work/list.txt"
grep -Eq '^ +0: .*[Ss]ynth' "$e2e_work/list.txt" || fail "device 0 is not the built-in synthesizer"
grep -Eq '^ +1: decoy:in \(JACK\)$' "$e2e_work/list.txt" || fail "decoy:in is not device 1"
grep -Eq '^ +2: listener:in \(JACK\)$' "$e2e_work/list.txt" || fail "listener:in is not device 2"

# Restarts the listener's log: stops it and starts it again under the same name (device 2 again,
# a freed slot being reused).
fresh_listener() {
  e2e_stop "$listener_pid"
  for _ in $(seq 100); do jack_lsp | grep -qx listener:in || break; sleep 0.02; done
  e2e_start_receiver "$receiver" listener "$e2e_work/heard.txt" || return 1
  listener_pid=${e2e_pids[-1]}
}

# play_once NAME START ARGS...: plays the song on the device called LISTEN, then checks what
# arrived; ends 0, 3 (only the timing missed) or 1, for e2e_judge_timing.
play_once() {
  local name=$1 start=$2 verdict=0 code
  shift 2
  fresh_listener || return 1
  "$smfplay" "$@" >"$e2e_work/out.txt" 2>"$e2e_work/err.txt" || { echo "FAIL: $name: status $?"; verdict=1; }
  sleep 0.1   # the last period reaches the receiver
  e2e_stop "$listener_pid"
  /usr/bin/python3 "$song" check "$e2e_work/heard.txt" "$e2e_work/song.mid" "$start" && code=0 || code=$?
  [ "$code" -eq 0 ] || [ "$verdict" -ne 0 ] || verdict=$code
  [ -s "$e2e_work/err.txt" ] && { echo "FAIL: $name: standard error:"; cat "$e2e_work/err.txt"; verdict=1; }
  return $verdict
}

play() {
  echo "$1: smfplay ${*:3}"
  e2e_judge_timing 3 play_once "$@" || fail "$1"
}
play "whole song" 0 -d LISTEN "$e2e_work/song.mid"
play "from 1.1 s" 1.1 -d listener:in -s 0:01.1 "$e2e_work/song.mid"

echo "Ctrl+C (SIGINT) while the song plays:"
fresh_listener
"$smfplay" -d 2 "$e2e_work/song.mid" "$e2e_work/song.mid" >"$e2e_work/out.txt" 2>&1 &
player=$!
e2e_pids+=("$player")
sleep 0.6
kill -INT "$player"
sent=$(date +%s%N)
wait "$player" && code=0 || code=$?
echo "  exit status $code ($(( ($(date +%s%N) - sent) / 1000000 )) ms after the signal)"
[ "$code" -eq 130 ] || fail "exit status $code, expected 130 (ended by SIGINT)"
sleep 0.1
e2e_stop "$listener_pid"
tail -n 48 "$e2e_work/heard.txt" | cut -d: -f2 | tr -d ' ' >"$e2e_work/last.txt"
for channel in 0 1 2 3 4 5 6 7 8 9 a b c d e f; do printf 'b%s7800\nb%s7b00\nb%s4000\n' $channel $channel $channel; done \
  >"$e2e_work/reset.txt"
cmp -s "$e2e_work/last.txt" "$e2e_work/reset.txt" || fail "the last messages are not the reset (All Sound Off on every channel)"
[ "$(grep -c '^ *[0-9]*: *9' "$e2e_work/heard.txt")" -ge 1 ] || fail "no note before the signal"
grep -q 再生を終了します "$e2e_work/out.txt" && fail "the end text after an interrupt"

echo "several files:"
# note_ons_after ARGS...: plays with smfplay on the listener; the status and the note-ons heard.
note_ons_after() {
  fresh_listener
  "$smfplay" -d listener "$@" >"$e2e_work/out.txt" 2>"$e2e_work/err.txt" && code=0 || code=$?
  sleep 0.1
  e2e_stop "$listener_pid"
  heard_notes=$(grep -c '^ *[0-9]*: *9' "$e2e_work/heard.txt" || true)
}
whole=$(/usr/bin/python3 "$song" notes "$e2e_work/song.mid" 0)
from_start=$(/usr/bin/python3 "$song" notes "$e2e_work/song.mid" 1.1)
note_ons_after -s 0:01.1 "$e2e_work/song.mid" "$e2e_work/song.mid"
echo "  -s 0:01.1 song song -> status $code, $heard_notes note-ons ($from_start from the start, then $whole)"
[ "$code" -eq 0 ] && [ "$heard_notes" -eq $((from_start + whole)) ] || fail "-s is for the first file only"
note_ons_after "$e2e_work/missing.mid" "$e2e_work/song.mid"
echo "  missing song -> status $code, $heard_notes note-ons; $(head -n 1 "$e2e_work/err.txt")"
[ "$code" -eq 1 ] && [ "$heard_notes" -eq "$whole" ] && grep -q missing.mid "$e2e_work/err.txt" ||
  fail "a file that cannot be read is reported, the next one plays, and the status is 1"

echo "refusals:"
fresh_listener
expect_status() {
  local want=$1 text=$2
  shift 2
  "$smfplay" "$@" >"$e2e_work/out.txt" 2>"$e2e_work/err.txt" && code=0 || code=$?
  if [ "$code" -ne "$want" ] || ! grep -q -- "$text" "$e2e_work/err.txt"; then
    fail "smfplay $* -> status $code, expected $want with '$text' on standard error:"
    cat "$e2e_work/err.txt"
  else
    echo "  smfplay $* -> $code: $(head -n 1 "$e2e_work/err.txt")"
  fi
}
expect_status 1 "missing.mid" -d 2 "$e2e_work/missing.mid"
expect_status 1 "listener:in" -d nobody "$e2e_work/song.mid"    # the list is shown
expect_status 1 "decoy:in" -d ":in" "$e2e_work/song.mid"        # ambiguous
expect_status 2 "使い方" -s 1:99 "$e2e_work/song.mid"
exit $status
