/* A program with functions and data of its own under the names the platform layer once defined
 * globally links beside the static libraries and keeps its own: the libraries define no name
 * without the project's prefix. */
#include <stdio.h>
#include <string.h>

#include "smf_player.h"
#include "smf_reader.h"
#include "smf_writer.h"

/* On Windows these two are the system's own (winmm and kernel32), no program's to define. */
#ifndef _WIN32
unsigned timeGetTime(void) { return 42; }
void Sleep(unsigned ms) { (void)ms; }
#endif
void on_interrupt(int signal_number) { (void)signal_number; }
const char *synth_device_name = "the program's own";
int list_new(void) { return 7; }
int deliver_event(void) { return 8; }
int say(void) { return 9; }

int main(void)
{
    smf_device_list *devices = smf_devices();
    int ok = devices != NULL;  /* wine has no MIDI device: the list may be empty */
    smf_devices_free(devices);
    smf_writer *song = smf_song_load_bytes((const unsigned char *)"MThd", 4, "four bytes", NULL, 0);
    ok = ok && song == NULL;
    on_interrupt(0);
#ifndef _WIN32
    Sleep(1);
    ok = ok && timeGetTime() == 42;
#endif
    ok = ok && list_new() == 7 && deliver_event() == 8 && say() == 9 &&
         strcmp(synth_device_name, "the program's own") == 0;
    puts(ok ? "the program's own names and the libraries' side by side" : "a name was taken");
    return ok ? 0 : 1;
}
