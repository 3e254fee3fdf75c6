// The demo: composes a short melody, plays it on the first MIDI output device and saves it as
// test.mid in the current directory.
#include "demo_flow.h"

int main(int, char **, char **)
{
    return run_demo(0);
}
