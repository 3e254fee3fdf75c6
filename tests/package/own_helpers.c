/* A program with vlq_encode and reverse_bytes of its own (here deliberately wrong) gets from the
 * library the same song file, byte for byte, as any other: the library calls its own copies,
 * shared or static, and a static link takes no second definition of these names.
 *   own_helpers FILE      writes the song into FILE; exit 0 when its bytes are the expected ones */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "smf_writer.h"

int vlq_encode(uint8_t *out, int32_t value)
{
    (void)value;
    out[0] = 0x55;
    return 1;
}

void reverse_bytes(uint8_t *buffer, int count)
{
    (void)buffer, (void)count;
}

/* The melody of the examples: deltas of one and two bytes, a tempo, the track length. */
static const uint8_t expected[] = {
    0x4d, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x01, 0xe0, 0x4d, 0x54, 0x72,
    0x6b, 0x00, 0x00, 0x00, 0x3f, 0x00, 0x90, 0x3c, 0x7f, 0x83, 0x60, 0x80, 0x3c, 0x7f, 0x00, 0x90, 0x3e,
    0x7f, 0x83, 0x60, 0x80, 0x3e, 0x7f, 0x00, 0x90, 0x40, 0x7f, 0x8f, 0x00, 0x80, 0x40, 0x7f, 0x00, 0xff,
    0x51, 0x03, 0x4c, 0x4b, 0x40, 0x00, 0x90, 0x3c, 0x7f, 0x30, 0x80, 0x3c, 0x7f, 0x00, 0x90, 0x3e, 0x7f,
    0x30, 0x80, 0x3e, 0x7f, 0x00, 0x90, 0x40, 0x7f, 0x81, 0x40, 0x80, 0x40, 0x7f, 0x00, 0xff, 0x2f, 0x00,
};

int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : "own_helpers.mid";
    smf_writer *song = smf_create(path, NULL);
    if (!song)
        return 2;
    smf_note(song, 60, 480);
    smf_note(song, 62, 480);
    smf_note(song, 64, 1920);
    smf_set_time_base(song, 48);
    smf_note(song, 60, 48);
    smf_note(song, 62, 48);
    smf_note(song, 64, 192);
    if (smf_close(song) != 0)
        return 2;
    uint8_t bytes[sizeof expected + 1];
    FILE *file = fopen(path, "rb");
    size_t count = file ? fread(bytes, 1, sizeof bytes, file) : 0;
    if (file)
        fclose(file);
    if (count != sizeof expected || memcmp(bytes, expected, sizeof expected) != 0) {
        printf("the song differs from the expected %u bytes (%u read)\n", (unsigned)sizeof expected, (unsigned)count);
        return 1;
    }
    printf("the song's %u bytes as expected, the program's own vlq_encode and reverse_bytes aside\n", (unsigned)count);
    return 0;
}
