#!/usr/bin/env bash
# Device choice with the system's own list: on a private JACK server, ports whose names hold
# other devices' numbers ("mixer2:in" is device 1, "synth1:in" device 2, "deck10:in" device 3);
# a number given still chooses by number.
#   jack_device_choice.sh MIDI_RECEIVER CLI_TESTS
source "$(dirname "$0")/e2e_lib.sh"
receiver=$1 cli_tests=$2

e2e_start_jack "smf-e2e-choice-$$"
e2e_start_receiver "$receiver" mixer2 /dev/null
e2e_start_receiver "$receiver" synth1 /dev/null
e2e_start_receiver "$receiver" deck10 /dev/null
echo "ports: $(e2e_jack_lsp | tr '\n' ' ')"
SMF_TEST_NAMES_WITH_NUMBERS=1 timeout -k 5 30 "$cli_tests" \
  --gtest_filter=DeviceChoice.ANumberIsANumberInTheSystemsOwnList
