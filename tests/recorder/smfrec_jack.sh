#!/usr/bin/env bash
# smfrec on a private JACK server: smfplay plays a song into smfrec's own port and the take holds
# the song's messages in order, byte for byte; a sender chosen by part of its name that leaves
# mid-take ends the take with what came saved, a clear message and status 1; smfrec --play
# --merge plays the song into its own port and writes the song's tracks and the take as format 1;
# --play on a device that does not open saves no take and ends with status 1.
#   smfrec_jack.sh SMFREC SMFPLAY JACK_SENDER SONG_SCRIPT
source "$(dirname "$0")/../e2e/e2e_lib.sh"
smfrec=$1 smfplay=$2 sender=$3 song=$4
status=0
fail() { echo "FAIL: $*"; status=1; }

# Nothing here may write without end.
ulimit -f 65536

e2e_start_jack "smf-e2e-smfrec-$$"
/usr/bin/python3 "$song" write "$e2e_work/song.mid"

wait_for_port() {
  for _ in $(seq 250); do
    if e2e_jack_lsp 2>/dev/null | grep -qx "$1"; then return 0; fi
    sleep 0.02
  done
  echo "port $1 did not come up"
  return 1
}

echo "-- smfplay into smfrec's own port"
"$smfrec" -t 60 "$e2e_work/take.mid" >"$e2e_work/take.txt" 2>&1 &
rec=$!
e2e_pids+=("$rec")
wait_for_port smfrec:in || fail "smfrec offered no port"
timeout -k 2 30 "$smfplay" -d smfrec:in "$e2e_work/song.mid" >/dev/null 2>&1 || fail "smfplay ended with status $?"
kill -INT "$rec"
wait "$rec" && code=0 || code=$?
sed 's/^/  | /' "$e2e_work/take.txt"
[ "$code" -eq 0 ] || fail "smfrec ended with status $code after Ctrl+C"
[ -f "$e2e_work/take.mid.part" ] && fail "the partial file was left"
/usr/bin/python3 "$song" compare "$e2e_work/song.mid" "$e2e_work/take.mid" || status=1

echo "-- a sender chosen by part of its name leaves mid-take"
"$sender" vanisher steady >"$e2e_work/sender.txt" &
sender_pid=$!
e2e_pids+=("$sender_pid")
wait_for_port vanisher:out || fail "the sender did not come up"
"$smfrec" -l >"$e2e_work/list.txt" 2>&1 || fail "smfrec -l ended with status $?"
sed 's/^/  | /' "$e2e_work/list.txt"
grep -Eq '^ +0: vanisher:out \(JACK\)$' "$e2e_work/list.txt" || fail "the sender is not input 0"
"$smfrec" -d anish -t 60 "$e2e_work/gone.mid" >"$e2e_work/gone.txt" 2>&1 &
rec=$!
e2e_pids+=("$rec")
for _ in $(seq 250); do grep -q "vanisher" "$e2e_work/gone.txt" && break; sleep 0.02; done
sleep 0.8
e2e_stop "$sender_pid"
for _ in $(seq 250); do kill -0 "$rec" 2>/dev/null || break; sleep 0.02; done
kill -0 "$rec" 2>/dev/null && fail "smfrec did not end when its source left"
wait "$rec" && code=0 || code=$?
sed 's/^/  | /' "$e2e_work/gone.txt"
[ "$code" -eq 1 ] || fail "smfrec ended with status $code, not 1, when its source left"
grep -q "MIDI入力がなくなりました" "$e2e_work/gone.txt" || fail "no message said the source left"
/usr/bin/python3 "$song" gone "$e2e_work/gone.mid" || status=1

echo "-- --play --merge into its own port"
timeout -k 2 30 "$smfrec" --play "$e2e_work/song.mid" -p smfrec:in --merge "$e2e_work/merged.mid" \
  >"$e2e_work/merged.txt" 2>&1 || fail "smfrec --play ended with status $?"
sed 's/^/  | /' "$e2e_work/merged.txt"
/usr/bin/python3 "$song" merged "$e2e_work/song.mid" "$e2e_work/merged.mid" || status=1

echo "-- --play on a device that does not open: no take"
timeout -k 2 30 "$smfrec" --play "$e2e_work/song.mid" -p 99 "$e2e_work/none.mid" >"$e2e_work/none.txt" 2>&1 &&
  code=0 || code=$?
sed 's/^/  | /' "$e2e_work/none.txt"
[ "$code" -eq 1 ] || fail "smfrec --play on no device ended with status $code, not 1"
[ -e "$e2e_work/none.mid" ] && fail "a take was saved though nothing played"

[ "$status" -eq 0 ] && echo "PASS"
exit "$status"
