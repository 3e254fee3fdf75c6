// Loads a MIDI file and prints each record with its due time as the player computes it (480
// ticks a quarter note, tempo 500000 until a set-tempo record, delta x tempo summed exactly, whole
// milliseconds), for check_loader_with_mido.py. One line a record:
//   <due ms> channel <hex bytes>   a channel message
//   <due ms> sysex <hex bytes>     a system exclusive message as a device receives it (F0 ... F7;
//                                  the F7 escape's bytes as they are)
//   <due ms> meta <type> <hex data>
// Usage: dump_loaded_song FILE. Exit 1 with the loader's message when the file is refused; a
// warning of the loader's goes to standard error too.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "smf_reader.h"

namespace {

std::vector<uint8_t> bytes_of(const smf_event *e)
{
    std::vector<uint8_t> out{e->status, e->data1, e->data2};
    if (e->length > 3 && e->extra) out.insert(out.end(), e->extra, e->extra + (e->length - 3));
    out.resize(e->length);
    return out;
}

// The bytes after a variable-length quantity that starts at at.
size_t after_quantity(const std::vector<uint8_t> &b, size_t at)
{
    while (at < b.size() && (b[at] & 0x80)) ++at;
    return at + 1;
}

void print_hex(const std::vector<uint8_t> &b, size_t from)
{
    for (size_t i = from; i < b.size(); ++i) std::printf(" %02X", b[i]);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dump_loaded_song FILE\n");
        return 2;
    }
    char message[512];
    smf_writer *song = smf_song_load(argv[1], message, sizeof message);
    if (!song || message[0])  // refused, or loaded with a warning
        std::fprintf(stderr, "%s\n", message);
    if (!song)
        return 1;
    int64_t units = 0, tempo = 500000;
    for (const smf_event *e = song->head; e; e = e->next) {
        units += int64_t{e->delta > 0 ? e->delta : 0} * tempo;
        long long due = static_cast<long long>(units / (480 * 1000));
        std::vector<uint8_t> b = bytes_of(e);
        if (e->status < 0xF0) {
            std::printf("%lld channel", due);
            print_hex(b, 0);
        } else if (e->status == 0xFF) {
            std::printf("%lld meta %02X", due, e->data1);
            print_hex(b, after_quantity(b, 2));
            if (e->data1 == 0x51 && e->extra) tempo = e->extra[0] * 65536 + e->extra[1] * 256 + e->extra[2];
        } else {
            std::printf("%lld sysex", due);
            if (e->status == 0xF0) std::printf(" F0");
            print_hex(b, after_quantity(b, 1));
        }
        std::printf("\n");
    }
    smf_close(song);
    return 0;
}
