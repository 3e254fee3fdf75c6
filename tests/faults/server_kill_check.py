"""The JACK server killed (SIGKILL) 1.2 s into the demo's playback on device 1.

The player only learns that its device is gone when its next message fails, so the bound runs
from that message's due time: the lost-device message must show within 1 s of it (the kill
itself lies 1.8 s before it). Then the player must end without its end-of-playback message and
exit 0 within 2 s. The song file and the server's leftovers are seen to by the calling script.
Prints the kill-to-message, due-to-message and kill-to-exit times.

    server_kill_check.py PLAY_DEMO_ON HEARD_FILE WORK_FOLDER JACKD_PID   (plays in WORK_FOLDER/play)
"""
import os
import signal
import sys

from fault_run import (FINISHED, LOST_DEVICE, RESET, STARTED, heard, next_due_ms, notes_due_before,
                       now, player_run, report_messages, sleep_until, wait_for_first_note)

KILL_AT_S = 1.2
MESSAGE_LIMIT_S = 1.0   # after the first message due once the server is gone
EXIT_LIMIT_S = 2.0      # after the lost-device message


def main():
    play, heard_path, work, jackd = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    run = player_run(play, work + "/play", work + "/stderr.txt")
    try:
        first_note = wait_for_first_note(run, heard_path, 10)
        if first_note is None:
            print("FAIL: the first note never reached the receiver; console:\n" + run.text())
            return 1
        sleep_until(run, first_note + KILL_AT_S)
        killed = now()
        os.kill(jackd, signal.SIGKILL)
        song_ms = (killed - first_note) * 1000
        # Reckoned from when the first note was seen, so a little after the player's own due time.
        due = first_note + next_due_ms(song_ms) / 1000.0
        run.wait_exit(due + MESSAGE_LIMIT_S + EXIT_LIMIT_S - now())
    finally:
        run.stop()

    failed = False
    print("jackd killed %.3f s into playback; the next message was due %.3f s after the kill"
          % (song_ms / 1000, due - killed))
    shown = run.time_of(LOST_DEVICE)
    if shown is None:
        print("FAIL: no lost-device message on the console")
        failed = True
    else:
        print("lost-device message %.1f ms after the kill, %+.1f ms from the due time (limit %.0f ms)"
              % ((shown - killed) * 1000, (shown - due) * 1000, MESSAGE_LIMIT_S * 1000))
        if shown - due > MESSAGE_LIMIT_S:
            print("FAIL: the lost-device message came too late")
            failed = True
    if run.exit_time is None:
        print("FAIL: the player still ran %.0f s after the lost-device message was due" % (MESSAGE_LIMIT_S + EXIT_LIMIT_S))
        return 1
    print("the process ended %.1f ms after the kill" % ((run.exit_time - killed) * 1000))
    if shown is not None and run.exit_time - shown > EXIT_LIMIT_S:
        print("FAIL: the player took more than %.0f s to end after the message" % EXIT_LIMIT_S)
        failed = True
    if run.process.returncode != 0:
        print("FAIL: exit status %d, expected 0" % run.process.returncode)
        failed = True

    console = run.text()
    if STARTED not in console or FINISHED in console:
        print("FAIL: expected the start message and no end-of-playback message:\n" + console)
        failed = True
    # Everything sent before the kill arrived; nothing can arrive after it.
    if not report_messages(heard(heard_path), RESET + notes_due_before(song_ms), since=killed):
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
