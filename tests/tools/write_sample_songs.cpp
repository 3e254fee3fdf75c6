// Writes the songs that check_with_mido.py reads back: the demo melody, and one that uses every
// composing operation. Usage: write_sample_songs FOLDER
#include <cstdio>
#include <string>

#include "demo_song.h"
#include "smf_writer.h"

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_sample_songs FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];

    smf_writer *demo = smf_open((folder + "/demo.mid").c_str());
    compose_demo_song(demo);
    if (smf_close(demo) != 0) return 1;

    smf_writer *mixed = smf_open((folder + "/mixed.mid").c_str());
    smf_message2(mixed, 0xC0, 9, 5);
    smf_message3(mixed, 0xB0, 1, 7, 100);
    smf_advance(mixed, 16384);
    smf_message3(mixed, 0x90, 2, 64, 1);
    smf_set_tempo(mixed, 600000);
    smf_advance(mixed, 0x0FFFFFFF);
    smf_message3(mixed, 0xE0, 15, 0, 64);
    smf_message2(mixed, 0xD0, 3, 99);
    smf_message3(mixed, 0xA0, 4, 60, 30);
    smf_advance(mixed, 100);
    if (smf_close(mixed) != 0) return 1;
    return 0;
}
