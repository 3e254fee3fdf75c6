#!/usr/bin/env bash
# stop_bench on a private JACK server's port (device 1), with a receiver on it, idle and under
# load; its processes are stopped by PID.
#   stop_bench.sh STOP_BENCH MIDI_RECEIVER [RUNS]
source "$(dirname "$0")/../tests/e2e/e2e_lib.sh"
bench=$1 receiver=$2 runs=${3:-20}
e2e_start_jack "smf-bench-stop-$$"
e2e_start_receiver "$receiver" listener "$e2e_work/heard.txt"
"$bench" --device 1 --runs "$runs" --load 2
echo "jackd reported $(grep -c XRun "$e2e_work/jackd.log" || true) late cycles (xruns)"
