// The end of a song on Windows: the system's own reset turns the notes off and lets them release.
#include "../midi_out.h"

MMRESULT platform_release_notes(HMIDIOUT handle)
{
    return midiOutReset(handle);
}
