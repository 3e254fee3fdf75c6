// Writes the songs that check_with_mido.py reads back: the demo melody, one that uses every
// composing operation, and system exclusive messages. Usage: write_sample_songs FOLDER
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

    // GM System On, then a 100-byte message (F0, data bytes 0 to 97, F7) whose length is
    // written as 99 after F0, then a note.
    smf_writer *sysex = smf_open((folder + "/sysex.mid").c_str());
    const uint8_t gm_on[6] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    std::vector<uint8_t> long_message{0xF0};
    for (uint8_t i = 0; i < 98; ++i) long_message.push_back(i);
    long_message.push_back(0xF7);
    if (smf_sysex(sysex, gm_on, 6) != SMF_SYSEX_OK) return 1;
    smf_advance(sysex, 10);
    if (smf_sysex(sysex, long_message.data(), static_cast<int32_t>(long_message.size())) != SMF_SYSEX_OK) return 1;
    smf_note(sysex, 60, 480);
    if (smf_close(sysex) != 0) return 1;
    return 0;
}
