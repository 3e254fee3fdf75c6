#!/usr/bin/env bash
# The real demo program where no device opens (no JACK server, no sound card): it says so, says
# why on standard error and points to smfplay, still writes the 85-byte test.mid and ends with
# status 0. In a folder where test.mid cannot be
# created it says that instead and ends with status 1.
#   demo_without_device.sh SMF_DEMO
source "$(dirname "$0")/e2e_lib.sh"
demo=$1
# No server by this name runs, and none may be started for it.
export JACK_DEFAULT_SERVER="smf-e2e-none-$$" JACK_NO_START_SERVER=1
status=0

# expect NAME STATUS LINES [ERROR]: the last run's exit status, its standard output (LINES, each
# ending in a newline, byte for byte) and standard error: holding ERROR, or silent without it.
expect() {
  local name=$1 want_status=$2 want_out=$3 want_err=${4:-}
  if [ "$run_status" != "$want_status" ]; then
    echo "FAIL ($name): exit status $run_status, expected $want_status"; status=1
  fi
  printf '%s\n' "$want_out" >"$e2e_work/want"
  if ! cmp -s "$e2e_work/out" "$e2e_work/want"; then
    echo "FAIL ($name): standard output differs:"; od -c "$e2e_work/out" | head -20; status=1
  fi
  if [ -z "$want_err" ] && [ -s "$e2e_work/err" ]; then
    echo "FAIL ($name): noise on standard error:"; cat "$e2e_work/err"; status=1
  elif [ -n "$want_err" ] && ! grep -q -- "$want_err" "$e2e_work/err"; then
    echo "FAIL ($name): standard error does not say '$want_err':"; cat "$e2e_work/err"; status=1
  fi
  echo "$name: exit $run_status in ${run_ms} ms, printed: $(tr '\n' '|' <"$e2e_work/out")"
}

run() {  # run FOLDER: the demo in FOLDER, stdout and stderr to files, its status and time
  local start end
  start=$(date +%s%N)
  run_status=0
  (cd "$1" && exec "$demo") >"$e2e_work/out" 2>"$e2e_work/err" </dev/null || run_status=$?
  end=$(date +%s%N)
  run_ms=$(( (end - start) / 1000000 ))
}

mkdir "$e2e_work/empty"
run "$e2e_work/empty"
expect "no device" 0 $'再生を開始します\nデバイスのオープンに失敗しました' "smfplay"
e2e_check_demo_file "$e2e_work/empty/test.mid" || status=1
if [ "$(ls -A "$e2e_work/empty")" != "test.mid" ]; then
  echo "FAIL: the folder holds more than test.mid: $(ls -A "$e2e_work/empty")"; status=1
fi

# A folder removed while it is the current one: nothing can be created in it, even by root.
mkdir "$e2e_work/gone"
start=$(date +%s%N)
run_status=0
(cd "$e2e_work/gone" && rmdir "$e2e_work/gone" && exec "$demo") >"$e2e_work/out" 2>"$e2e_work/err" </dev/null || run_status=$?
run_ms=$(( ($(date +%s%N) - start) / 1000000 ))
expect "unwritable folder" 1 'ファイルオープンに失敗しました'
exit $status
