# What the Windows checks expect of the demo's song, sourced by them: its file, and the calls a
# program that plays it to its end makes on the winmm.dll double.

demo_song_hex=4D546864000000060000000101E04D54726B0000003F00903C7F8360803C7F00903E7F8360803E7F0090407F8F0080407F00FF51034C4B4000903C7F30803C7F00903E7F30803E7F0090407F814080407F00FF2F00

# Writes the song's bytes to file $1.
write_demo_song() {
  printf "$(sed 's/../\\x&/g' <<<"$demo_song_hex")" >"$1"
}

# Fails (status 1) unless the double's call log $1 holds, without its times, the calls of the
# song played to its end: the device opened and reset, the twelve notes in order as packed short
# messages, the device reset (Windows' own lets the notes release) and closed, the timer
# resolution given back. The difference goes to standard error.
check_demo_song_calls() {
  {
    echo "timeBeginPeriod 1"
    echo "midiOutOpen 0"
    echo "midiOutReset"
    for key in 3C 3E 40 3C 3E 40; do
      echo "midiOutShortMsg 007F${key}90"
      echo "midiOutShortMsg 007F${key}80"
    done
    echo "midiOutReset"
    echo "midiOutClose"
    echo "timeEndPeriod 1"
  } | diff - <(awk '{ $NF = ""; sub(/ $/, ""); print }' "$1") >&2
}
