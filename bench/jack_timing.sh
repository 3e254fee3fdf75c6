#!/usr/bin/env bash
# Arrival minus due time of every message on a private JACK server, as the project's receiver
# stamps them: the demo and the mixed song, at 256 and 1024 frames a period (48 kHz), for one or
# more builds of the probe side by side in the same run (e.g. before=OLD_PROBE after=NEW_PROBE).
#   jack_timing.sh RECEIVER LABEL=PROBE [LABEL=PROBE ...]
# Environment: PERIODS (default "256 1024"), SONGS (default "demo mixed"), MIXED_EVENTS (200),
# REPEAT (1), LOAD (0: busy loops competing for the processors during each run, stopped by PID).
source "$(dirname "$0")/../tests/e2e/e2e_lib.sh"
report="$(dirname "$0")/jack_timing_report.py"
receiver=$1
shift
periods=${PERIODS:-256 1024}
songs=${SONGS:-demo mixed}
repeat=${REPEAT:-1}
load=${LOAD:-0}

load_pids=()
start_load() {
  local i
  for i in $(seq "$load"); do
    bash -c 'while :; do :; done' </dev/null >/dev/null 2>&1 &
    load_pids+=("$!")
    e2e_pids+=("$!")
  done
}
stop_load() {
  local pid i
  for pid in "${load_pids[@]}"; do
    e2e_stop "$pid"
    for i in "${!e2e_pids[@]}"; do
      [ "${e2e_pids[$i]}" = "$pid" ] && unset "e2e_pids[$i]"
    done
  done
  e2e_pids=("${e2e_pids[@]}")
  load_pids=()
}

for period in $periods; do
  e2e_start_jack "smf-bench-jack-$period-$$" "$period"
  for song in $songs; do
    for run in $(seq "$repeat"); do
      for probe in "$@"; do
        label=${probe%%=*} tool=${probe#*=}
        heard="$e2e_work/heard-$period-$song-$label-$run.txt"
        stamps="$e2e_work/stamps-$period-$song-$label-$run.txt"
        e2e_start_receiver "$receiver" listener "$heard"
        xruns=$(e2e_jack_xruns)
        start_load
        "$tool" "$song" "$stamps" "${MIXED_EVENTS:-200}" >/dev/null 2>"$e2e_work/stderr.txt" </dev/null ||
          { echo "$label: the probe failed:"; cat "$e2e_work/stderr.txt"; }
        stop_load
        sleep 0.2   # the last cycles reach the receiver
        e2e_stop "${e2e_pids[-1]}"
        unset 'e2e_pids[-1]'
        /usr/bin/python3 "$report" "$heard" "$stamps" "$period" "$song" "$label" || true
        # Arrivals are frame stamps: a run in which the server lost cycles measures the machine.
        xruns=$(( $(e2e_jack_xruns) - xruns ))
        [ "$xruns" -eq 0 ] ||
          echo "        ^ jackd lost $xruns cycles (xruns) during this run: its arrival figures may be off"
      done
    done
  done
  echo "jackd at $period frames reported $(grep -c XRun "$e2e_work/jackd.log" || true) late cycles (xruns)"
  e2e_stop_jack
done
