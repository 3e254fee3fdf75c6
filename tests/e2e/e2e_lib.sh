# Sourced by the end-to-end test scripts: a private work folder, a private JACK server and
# receivers, each process started in the background and stopped by its PID when the test ends.
set -euo pipefail
export LC_ALL=C.UTF-8
# The programs speak Japanese in this locale unless LANGUAGE asks for English: the texts checked
# here are the Japanese ones.
unset LANGUAGE

e2e_work=$(mktemp -d /tmp/smf-e2e.XXXXXX)
e2e_pids=()
e2e_jack_name=""
e2e_jack_pid=""

# Stops a process we started: TERM, up to 3 s for it to go, then KILL. Sets e2e_stopped_status
# to its exit status.
e2e_stop() {
  local pid=$1
  e2e_stopped_status=0
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 150); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.02
    done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || e2e_stopped_status=$?
}

# jack_lsp with a bound: a client can hang for ever on what a killed server left behind, and a
# hang here must fail the one check that met it, not eat the whole test's time.
e2e_jack_lsp() {
  timeout -k 1 2 jack_lsp "$@"
}

# A server that did not shut down itself leaves its shared memory behind (40 MB) and keeps its
# place in JACK's registry of servers (/dev/shm/jack-shm-registry), which has room for 8: once
# it is full, every server fails with "Too many servers already active". jackd gives a dead
# server's place back only to a new server of the same name, which takes the stale segments
# over too and removes all of it when it stops. So server $1 is brought up and stopped cleanly.
e2e_sweep_jack() {
  local name=$1 pid
  jackd -n "$name" --port-max 64 -S -t 2000 -d dummy -r 48000 -p 256 -C 0 -P 0 \
    </dev/null >/dev/null 2>&1 &
  pid=$!
  local until=$((SECONDS + 5))
  for _ in $(seq 250); do
    [ "$SECONDS" -lt "$until" ] || break
    JACK_DEFAULT_SERVER=$name e2e_jack_lsp >/dev/null 2>&1 && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.02
  done
  e2e_stop "$pid"
  rm -f /dev/shm/jack_sem.*_"$name"_* /dev/shm/jack_"$name"_* 2>/dev/null || true
}

# The names of this user's servers that JACK's registry still holds but whose jackd is gone (by
# jackd's own rule: kill(pid, 0) fails), one a line, whoever started them: a test killed with its
# server cannot clean up after itself, so the next one to start a server does. The registry's
# layout (jackd2 1.9): a 24-byte header, then 8 entries of a 32-bit PID and a 260-byte name
# "jack-UID:NAME:"; a registry of any other size is left alone.
e2e_dead_jack_servers() {
  /usr/bin/python3 - "$(id -u)" <<'PY'
import os, struct, sys
try:
    with open("/dev/shm/jack-shm-registry", "rb") as registry:
        data = registry.read(2136)
except OSError:
    sys.exit(0)
if len(data) < 2136 or data[:4] != b"KCAJ" or struct.unpack_from("<I", data, 16)[0] != 2136:
    sys.exit(0)
prefix = "jack-%s:" % sys.argv[1]
for entry in range(24, 2136, 264):
    pid, = struct.unpack_from("<i", data, entry)
    name = data[entry + 4:entry + 264].split(b"\0")[0].decode("utf-8", "replace")
    if pid <= 0 or not name.startswith(prefix) or not name.endswith(":"):
        continue
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        print(name[len(prefix):-1])
    except PermissionError:
        pass
PY
}

# Frees the registry places of dead servers (see e2e_sweep_jack).
e2e_free_dead_jack_slots() {
  local name
  while read -r name; do
    [ -n "$name" ] && e2e_sweep_jack "$name"
  done < <(e2e_dead_jack_servers)
}

# jackd keeps its port metadata in a Berkeley DB under /dev/shm, one for all servers of a user. A
# server killed while it held that database's lock leaves it locked, and every later server then
# hangs as it starts. With no server running, nothing uses it: it is removed and made afresh.
e2e_forget_jack_metadata() {
  pgrep -x jackd >/dev/null 2>&1 || rm -rf "/dev/shm/jack_db-$(id -u)"
}

# After our server was stopped (e2e_stopped_status set): one that did not end by itself on TERM
# is swept; its files go either way.
e2e_after_jack() {
  if [ "$e2e_stopped_status" -ne 0 ]; then
    e2e_sweep_jack "$e2e_jack_name"
    e2e_forget_jack_metadata
  fi
  rm -f /dev/shm/jack_sem.*_"$e2e_jack_name"_* /dev/shm/jack_"$e2e_jack_name"_* 2>/dev/null || true
}

# Stops our server before the test ends (a benchmark going on to another period size).
e2e_stop_jack() {
  local i
  e2e_stop "$e2e_jack_pid"
  e2e_after_jack
  for i in "${!e2e_pids[@]}"; do
    [ "${e2e_pids[$i]}" = "$e2e_jack_pid" ] && unset "e2e_pids[$i]"
  done
  e2e_jack_pid=""
}

e2e_cleanup() {
  local pid
  for pid in "${e2e_pids[@]}"; do
    e2e_stop "$pid"
    if [ "$pid" = "$e2e_jack_pid" ]; then e2e_after_jack; fi
  done
  rm -rf "$e2e_work"
}
trap e2e_cleanup EXIT
trap 'exit 143' TERM INT

# Starts a private JACK server called $1 on the dummy driver (synchronous, $2 frames a period,
# 256 unless given, at 48 kHz) and waits until it answers. Clients of this shell reach it and
# never start one of their own.
e2e_start_jack() {
  e2e_forget_jack_metadata
  e2e_free_dead_jack_slots
  e2e_jack_name=$1
  export JACK_DEFAULT_SERVER=$1 JACK_NO_START_SERVER=1
  jackd -n "$1" --port-max 64 -S -t 2000 -d dummy -r 48000 -p "${2:-256}" -C 0 -P 0 \
    </dev/null >"$e2e_work/jackd.log" 2>&1 &
  e2e_jack_pid=$!
  e2e_pids+=("$e2e_jack_pid")
  local until=$((SECONDS + 10))
  for _ in $(seq 500); do
    [ "$SECONDS" -lt "$until" ] || break
    if e2e_jack_lsp >/dev/null 2>&1; then return 0; fi
    kill -0 "$e2e_jack_pid" 2>/dev/null || break
    sleep 0.02
  done
  echo "jackd did not come up:"; cat "$e2e_work/jackd.log"
  return 1
}

# How many late cycles (xruns) our server has reported so far. A dummy-driver server that the
# machine keeps from running loses cycles and its frame clock runs behind the wall clock: every
# such cycle shows in its log, and while none does, the frame stamps hold to a period.
e2e_jack_xruns() {
  grep -c XRun "$e2e_work/jackd.log" || true
}

# e2e_judge_timing RUNS COMMAND...: runs COMMAND (one play and its checks) up to RUNS times.
# COMMAND ends 0 when every check held, 3 when every check but timing did, anything else when an
# order or byte check failed. A timing miss is only put down to the machine, and the run tried
# again, when the server reported late cycles meanwhile; when that happened in every run the
# timing cannot be judged here (bench/jack_timing.sh measures it) and the test passes on the
# rest of its checks.
e2e_judge_timing() {
  # Names of its own: COMMAND sees these locals (bash scopes dynamically).
  local e2e_runs=$1 e2e_run e2e_code e2e_before e2e_xruns
  shift
  for e2e_run in $(seq "$e2e_runs"); do
    e2e_before=$(e2e_jack_xruns)
    "$@" && e2e_code=0 || e2e_code=$?
    e2e_xruns=$(( $(e2e_jack_xruns) - e2e_before ))
    echo "jackd reported $e2e_xruns late cycles (xruns) during this run"
    [ "$e2e_code" -eq 3 ] || return $(( e2e_code != 0 ))
    if [ "$e2e_xruns" -eq 0 ]; then
      echo "FAIL: timing, with no late cycle of the server to account for it"
      return 1
    fi
    if [ "$e2e_run" -lt "$e2e_runs" ]; then
      echo "-- every check but timing held, on a server that lost cycles; once more"
    fi
  done
  echo "timing not judged: the server lost cycles in each of $e2e_runs runs; order and bytes held"
  return 0
}

# Starts receiver $2 (the midi_receiver tool $1) printing to $3; waits for its port.
e2e_start_receiver() {
  "$1" "$2" >"$3" </dev/null &
  e2e_pids+=("$!")
  for _ in $(seq 250); do
    if e2e_jack_lsp 2>/dev/null | grep -qx "$2:in"; then return 0; fi
    sleep 0.02
  done
  echo "receiver $2 did not come up"
  return 1
}

# The demo's test.mid, byte for byte.
e2e_demo_file_hex=4D546864000000060000000101E04D54726B0000003F00903C7F8360803C7F00903E7F8360803E7F0090407F8F0080407F00FF51034C4B4000903C7F30803C7F00903E7F30803E7F0090407F814080407F00FF2F00

# Fails unless file $1 is the demo's 85-byte test.mid.
e2e_check_demo_file() {
  local hex
  hex=$(od -An -v -tx1 "$1" | tr -d ' \n' | tr a-f A-F)
  if [ "$hex" != "$e2e_demo_file_hex" ]; then
    echo "FAIL: $1 is not the demo's file: $hex"
    return 1
  fi
  echo "test.mid: $(stat -c %s "$1") bytes, as expected"
}

# Runs command $3 in folder $2 in a real terminal (a private tmux server, 80x12, UTF-8) until it
# prints "exit status"; meanwhile collects in e2e_positions the distinct h:mm:ss texts seen on
# screen line $1 (the position alone, or before " / " and the length as smfplay shows it). Then checks that the screen reads $4 exactly and that at least $5 positions were
# seen (the display rewrites itself in place). Sets e2e_screen_status to 0 or 1.
e2e_watch_screen() {
  local line_no=$1 folder=$2 command=$3 expected=$4 least=$5 screen line
  e2e_tmux_socket="$e2e_work/tmux.sock"
  tmux -u -S "$e2e_tmux_socket" -f /dev/null new-session -d -x 80 -y 12 -c "$folder" \
    "$command; echo \"exit status \$?\"; sleep 600"
  e2e_pids+=("$(tmux -S "$e2e_tmux_socket" display-message -p '#{pid}')")
  trap 'tmux -S "$e2e_tmux_socket" kill-server 2>/dev/null || true; e2e_cleanup' EXIT
  e2e_positions=()
  for _ in $(seq 300); do
    screen=$(tmux -S "$e2e_tmux_socket" capture-pane -p)
    line=$(printf '%s\n' "$screen" | sed -n "${line_no}p" | sed 's/ *$//')
    if [[ $line =~ ^([0-9]+:[0-9][0-9]:[0-9][0-9])( / [0-9]+:[0-9][0-9]:[0-9][0-9].*)?$ ]]; then
      line=${BASH_REMATCH[1]}
    fi
    if [[ $line =~ ^[0-9]+:[0-9][0-9]:[0-9][0-9]$ ]] && [[ " ${e2e_positions[*]-} " != *" $line "* ]]; then
      e2e_positions+=("$line")
    fi
    if grep -q "exit status" <<<"$screen"; then break; fi
    sleep 0.05
  done
  e2e_screen_status=0
  screen=$(tmux -S "$e2e_tmux_socket" capture-pane -p | sed 's/ *$//' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')
  echo "the screen at the end:"
  printf '%s\n' "$screen" | sed 's/^/  | /'
  if [ "$screen" != "$expected" ]; then
    echo "FAIL: expected the screen to read:"
    printf '%s\n' "$expected" | sed 's/^/  | /'
    e2e_screen_status=1
  fi
  echo "positions seen on line $line_no while playing: ${e2e_positions[*]-none}"
  if [ "${#e2e_positions[@]}" -lt "$least" ]; then
    echo "FAIL: the position line did not change in place while playing"
    e2e_screen_status=1
  fi
}
