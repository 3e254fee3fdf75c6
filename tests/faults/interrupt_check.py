"""An interrupt (SIGINT or SIGTERM) 1.2 s into the demo's playback on device 1.

The signal goes to the process, or (case "-thread") straight to one of the threads the MIDI
library started: the kernel may hand a signal meant for the process to any thread that does not
block it, and the player's sleep must be cut short all the same.

The player must end within 100 ms of the signal, silence the receiver with the reset (All Notes
Off on all 16 channels, none of it heard before the signal) and send no note after it, say
nothing more on its console, and end as a process killed by that signal. The song file is
checked by the calling script. Prints the signal-to-exit time. Exit status 0 when every check held,
3 when all but the 100 ms bound did (the calling script then tries again: closing the JACK port
now and then takes the server tens of milliseconds longer), 1 otherwise.

    interrupt_check.py PLAY_DEMO_ON HEARD_FILE WORK_FOLDER INT|TERM[-thread]   (plays in WORK_FOLDER/play)
"""
import os
import signal
import sys

from fault_run import (FINISHED, LOST_DEVICE, RESET, STARTED, heard, notes_due_before, now,
                       player_run, report_messages, sleep_until, wait_for_arrivals,
                       wait_for_first_note)

SIGNAL_AT_S = 1.2
EXIT_LIMIT_S = 0.100


def main():
    play, heard_path, work, case = sys.argv[1:5]
    name, _, target = case.partition("-")
    number = getattr(signal, "SIG" + name)
    run = player_run(play, work + "/play", work + "/stderr.txt")
    try:
        first_note = wait_for_first_note(run, heard_path, 10)
        if first_note is None:
            print("FAIL: the first note never reached the receiver; console:\n" + run.text())
            return 1
        pid = run.process.pid
        if target == "thread":
            # kill() with a thread's id delivers the signal to that very thread.
            pid = max(int(task) for task in os.listdir("/proc/%d/task" % pid))
            if pid == run.process.pid:
                print("FAIL: the player runs no thread besides its main one")
                return 1
        sleep_until(run, first_note + SIGNAL_AT_S)
        # What the receiver has printed by now arrived before the signal, whatever its stamps say.
        heard_before = len(heard(heard_path))
        sent = now()
        os.kill(pid, number)
        exited = run.wait_exit(5)
    finally:
        run.stop()

    failed = late = False
    if exited is None:
        print("FAIL: the player still ran 5 s after SIG%s" % name)
        return 1
    song_s = sent - first_note
    exit_ms = (exited - sent) * 1000
    print("SIG%s sent %.3f s into playback%s; the process ended %.1f ms later (limit %.0f ms)"
          % (name, song_s, " to thread %d" % pid if target else "", exit_ms, EXIT_LIMIT_S * 1000))
    if exit_ms > EXIT_LIMIT_S * 1000:
        print("FAIL: the player took longer than %.0f ms to end" % (EXIT_LIMIT_S * 1000))
        late = True
    if run.process.returncode != -number:
        print("FAIL: exit status %d, expected %d (killed by SIG%s)" % (run.process.returncode, -number, name))
        failed = True

    # The reset after the signal is the last thing the player sends; give the receiver time to print it.
    expected = RESET + notes_due_before(song_s * 1000) + RESET
    arrivals = wait_for_arrivals(heard_path, len(expected), 1.0)
    if not report_messages(arrivals, expected, since=sent):
        failed = True
    elif heard_before > len(expected) - len(RESET):
        print("FAIL: %d messages of the closing reset had arrived before the signal was sent"
              % (heard_before - (len(expected) - len(RESET))))
        failed = True
    else:
        print("the reset after the signal: All Notes Off on all 16 channels; no note after it")

    console = run.text()
    if STARTED not in console or FINISHED in console or LOST_DEVICE in console:
        print("FAIL: expected only the start message and positions on the console:\n" + console)
        failed = True
    return 1 if failed else 3 if late else 0


if __name__ == "__main__":
    sys.exit(main())
