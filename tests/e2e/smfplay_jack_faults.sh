#!/usr/bin/env bash
# smfplay on a private JACK server when things go wrong there: the receiving port's client killed
# mid-song ends playback as a lost device (status 1) instead of playing on into nothing; a system
# exclusive message longer than a JACK event holds is refused with the limit named; a frozen
# server (SIGSTOP) lets the listing and the opening give up instead of waiting for ever, the
# listing saying so; timeout(1)'s two SIGTERMs at once (to the program, then to its group) are
# one request: the program closes its client and the server goes on answering. The bounds here
# are generous: they tell "gave up" from "hangs", not how fast.
#   smfplay_jack_faults.sh SMFPLAY MIDI_RECEIVER SONG_PY
source "$(dirname "$0")/e2e_lib.sh"
smfplay=$1 receiver=$2 song=$3
status=0
fail() { echo "FAIL: $*"; status=1; }

e2e_start_jack "smf-e2e-faults-$$"
/usr/bin/python3 "$song" write "$e2e_work/song.mid"

echo "a system exclusive message longer than a JACK event:"
e2e_start_receiver "$receiver" listener "$e2e_work/heard.txt"
listener_pid=${e2e_pids[-1]}
/usr/bin/python3 - "$e2e_work/long.mid" <<'PY'
import sys, mido
song = mido.MidiFile(ticks_per_beat=480)
track = mido.MidiTrack()
track.append(mido.Message("sysex", data=[0x7D] + [i & 0x7F for i in range(40000)]))
song.tracks.append(track)
song.save(sys.argv[1])
PY
played=0; "$smfplay" -d listener "$e2e_work/long.mid" >"$e2e_work/out.txt" 2>"$e2e_work/err.txt" || played=$?
echo "  status $played; $(tr '\n' '|' <"$e2e_work/err.txt")"
[ "$played" = 1 ] || fail "smfplay ended with status $played, expected 1"
grep -Eq "[0-9]+ バイトのメッセージは送れません.*[0-9]+ バイトまで" "$e2e_work/err.txt" || fail "the limit is not named"

echo "the receiver killed mid-song:"
"$smfplay" -d listener "$e2e_work/song.mid" >"$e2e_work/out.txt" 2>"$e2e_work/err.txt" &
player_pid=$!
for _ in $(seq 200); do grep -q "90 " "$e2e_work/heard.txt" && break; sleep 0.02; done
sleep 0.3
kill -KILL "$listener_pid"
played=0; wait "$player_pid" || played=$?
echo "  status $played; $(tr '\b\n' ' |' <"$e2e_work/out.txt" | tr -s ' ' | tail -c 120)"
[ "$played" = 1 ] || fail "smfplay ended with status $played, expected 1"
grep -q "MIDI出力デバイスが失われました" "$e2e_work/out.txt" || fail "no word of the lost device"

echo "ended by timeout(1), SIGTERM twice at once:"
e2e_start_receiver "$receiver" listener "$e2e_work/heard.txt"
for run in 1 2 3 4 5; do
  ended=0; timeout 0.8 "$smfplay" -d listener "$e2e_work/song.mid" >"$e2e_work/out.txt" 2>&1 || ended=$?
  began=$(date +%s%N)
  answered=0; timeout 15 jack_lsp >/dev/null 2>&1 || answered=$?
  took=$(( ($(date +%s%N) - began) / 1000000 ))
  echo "  run $run: status $ended; jack_lsp answered in $took ms"
  [ "$ended" = 124 ] || fail "run $run: status $ended, expected 124 (ended by timeout)"
  [ "$answered" = 0 ] && [ "$took" -lt 5000 ] || fail "run $run: the server did not answer a new client for $took ms"
  "$smfplay" -l 2>&1 | grep -q 'listener:in' || fail "run $run: the next listing misses listener:in"
done

echo "the server frozen:"
kill -STOP "$e2e_jack_pid"
listed=0; timeout 10 "$smfplay" -l >"$e2e_work/list.txt" 2>&1 || listed=$?
echo "  -l: status $listed; $(tr '\n' '|' <"$e2e_work/list.txt")"
[ "$listed" = 0 ] || fail "smfplay -l ended with status $listed (124: it hung)"
grep -q "^ *0: " "$e2e_work/list.txt" || fail "device 0 is not listed"
grep -q "JACKサーバーが1秒以内に応答しませんでした" "$e2e_work/list.txt" || fail "the listing did not say the server did not answer"
played=0; timeout 10 "$smfplay" -d 1 "$e2e_work/song.mid" >"$e2e_work/out.txt" 2>&1 || played=$?
echo "  -d 1: status $played; $(tr '\n' '|' <"$e2e_work/out.txt")"
[ "$played" = 1 ] || fail "smfplay -d 1 ended with status $played (124: it hung)"
kill -CONT "$e2e_jack_pid"
exit $status
