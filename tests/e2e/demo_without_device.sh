#!/usr/bin/env bash
# The real demo program where no device opens (no JACK server, no sound card): it says so, says
# why on standard error and points to smfplay, still writes the 85-byte test.mid and ends with
# status 0. In a folder where test.mid cannot be created it says that instead, on standard error,
# and ends with status 1.
#   demo_without_device.sh SMF_DEMO
source "$(dirname "$0")/e2e_lib.sh"
demo=$1
# No server by this name runs, and none may be started for it.
export JACK_DEFAULT_SERVER="smf-e2e-none-$$" JACK_NO_START_SERVER=1
status=0

# expect NAME STATUS OUT ERR: the last run's exit status, its standard output and its standard
# error, byte for byte (OUT and ERR are lines, each ending in a newline; empty for nothing; ~TEXT
# for one line holding TEXT).
expect() {
  local name=$1 want_status=$2 want_out=$3 want_err=$4 stream
  if [ "$run_status" != "$want_status" ]; then
    echo "FAIL ($name): exit status $run_status, expected $want_status"; status=1
  fi
  for stream in out err; do
    local want=$want_out
    [ $stream = err ] && want=$want_err
    if [[ $want == "~"* ]]; then  # one line holding this, rather than these very bytes
      if ! [ "$(wc -l <"$e2e_work/$stream")" -eq 1 ] || ! grep -q -- "${want#"~"}" "$e2e_work/$stream"; then
        echo "FAIL ($name): standard $stream is not one line holding '${want#"~"}':"; cat "$e2e_work/$stream"; status=1
      fi
      continue
    fi
    if [ -n "$want" ]; then printf '%s\n' "$want"; fi >"$e2e_work/want"
    if ! cmp -s "$e2e_work/$stream" "$e2e_work/want"; then
      echo "FAIL ($name): standard $stream differs:"; od -c "$e2e_work/$stream" | head -20; status=1
    fi
  done
  echo "$name: exit $run_status in ${run_ms} ms, printed: $(tr '\n' '|' <"$e2e_work/out")" \
       "on standard error: $(tr '\n' '|' <"$e2e_work/err")"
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
# Why depends on what this build and machine lack (sound output, a soundfont, FluidSynth); what
# to do next names smfplay.
expect "no device" 0 $'再生を開始します\nデバイスのオープンに失敗しました' '~smfplay'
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
expect "unwritable folder" 1 "" 'ファイルオープンに失敗しました'
exit $status
