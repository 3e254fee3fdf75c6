// Composes a song with system exclusive messages in a temporary file and plays it with smf_play
// on the device named by the argument: a note on, the 100-byte message F0 7D 00 01 .. 60 F7, a
// GM System On, a note off. Exit status 0 once played, 1 when the song could not be composed.
//
//   play_sysex_on DEVICE FOLDER
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "smf_player.h"
#include "smf_writer.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: play_sysex_on DEVICE FOLDER\n");
        return 2;
    }
    unsigned device = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    std::string path = std::string(argv[2]) + "/sysex.mid";
    smf_writer *writer = smf_open(path.c_str());
    if (!writer) return 1;

    std::vector<uint8_t> long_message{0xF0, 0x7D};
    for (uint8_t i = 0; i < 97; ++i) long_message.push_back(i);
    long_message.push_back(0xF7);
    const uint8_t gm_on[6] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};

    bool composed = smf_message3(writer, 0x90, 0, 60, 127) == SMF_MSG_OK;
    smf_advance(writer, 48);
    composed = composed && smf_sysex(writer, long_message.data(), static_cast<int32_t>(long_message.size())) == SMF_SYSEX_OK;
    smf_advance(writer, 48);
    composed = composed && smf_sysex(writer, gm_on, 6) == SMF_SYSEX_OK;
    smf_advance(writer, 48);
    composed = composed && smf_message3(writer, 0x80, 0, 60, 127) == SMF_MSG_OK;
    if (!composed) {
        smf_close(writer);
        return 1;
    }
    smf_play(writer, 0.0, device);
    return smf_close(writer) == 0 ? 0 : 1;
}
