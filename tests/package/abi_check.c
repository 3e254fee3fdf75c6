/* The public records as programs built against 1.2.0 lay them out: every size and field offset
   of smf_event, smf_writer and smf_playback, on 64-bit and on 32-bit systems (a double aligned
   to 4 bytes inside a struct, as on i386 Linux, or to 8, as on Windows and ARM). A field moved,
   retyped or removed, or smf_playback grown beyond its reserved room, fails the compilation.
   Fields added since take the place of reserved slots and are checked to do so. */
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "smf_player.h"
#include "smf_writer.h"

struct double_probe {
    char c;
    double d;
};
#define WIDE (sizeof(void *) == 8)
#define DOUBLE_AT_8 (offsetof(struct double_probe, d) == 8)
/* The expected value on a 64-bit system, and on 32-bit ones with a double aligned to 4 or 8. */
#define EXPECT(value, wide, narrow4, narrow8) \
    _Static_assert((value) == (WIDE ? (wide) : DOUBLE_AT_8 ? (narrow8) : (narrow4)), #value " moved")
#define AT(record, field, wide, narrow4, narrow8) EXPECT(offsetof(record, field), wide, narrow4, narrow8)

EXPECT(sizeof(smf_event), 32, 20, 20);
AT(smf_event, delta, 0, 0, 0);
AT(smf_event, status, 4, 4, 4);
AT(smf_event, data1, 5, 5, 5);
AT(smf_event, data2, 6, 6, 6);
AT(smf_event, extra, 8, 8, 8);
AT(smf_event, next, 16, 12, 12);
AT(smf_event, length, 24, 16, 16);

EXPECT(sizeof(smf_writer), 40, 28, 28);
AT(smf_writer, file, 0, 0, 0);
AT(smf_writer, pending_delta, 8, 4, 4);
AT(smf_writer, mode, 12, 8, 8);
AT(smf_writer, tempo, 16, 12, 12);
AT(smf_writer, time_base, 20, 16, 16);
AT(smf_writer, head, 24, 20, 20);
AT(smf_writer, tail, 32, 24, 24);

EXPECT(sizeof(smf_playback), 504, 396, 400);
AT(smf_playback, start, 0, 0, 0);
AT(smf_playback, device_id, 8, 8, 8);
AT(smf_playback, quiet, 12, 12, 12);
AT(smf_playback, stop, 16, 16, 16);
AT(smf_playback, wav_path, 24, 20, 20);
AT(smf_playback, wav_append, 32, 24, 24);
AT(smf_playback, soundfont, 40, 28, 28);
AT(smf_playback, wav_limit, 48, 32, 32);
AT(smf_playback, open_failure, 56, 40, 40);
AT(smf_playback, device_detail, 60, 44, 44);
EXPECT(sizeof(((smf_playback *)0)->device_detail), 256, 256, 256);
AT(smf_playback, tempo, 320, 300, 304);
AT(smf_playback, loops, 328, 308, 312);
AT(smf_playback, progress, 336, 312, 316);
AT(smf_playback, progress_context, 344, 316, 320);
AT(smf_playback, text, 352, 320, 324);
AT(smf_playback, text_context, 360, 324, 328);
AT(smf_playback, hide_position, 368, 328, 332);
/* 1.2.0's reserved room began here: 16 pointer-sized slots up to the end. */
#define ROOM_1_2 (WIDE ? 376 : DOUBLE_AT_8 ? 336 : 332)
/* 1.3 */
_Static_assert(offsetof(smf_playback, report) == ROOM_1_2, "report is not in the first reserved slot");
_Static_assert(offsetof(smf_playback, report_context) == ROOM_1_2 + sizeof(void *), "report_context moved");
_Static_assert(offsetof(smf_playback, reset_state) == ROOM_1_2 + 2 * sizeof(void *), "reset_state moved");
_Static_assert(offsetof(smf_playback, reserved) == ROOM_1_2 + 3 * sizeof(void *), "the reserved room moved");
_Static_assert(offsetof(smf_playback, reserved) + sizeof(((smf_playback *)0)->reserved) == sizeof(smf_playback),
               "the reserved room no longer ends the record");

int main(void)
{
    printf("public records as at 1.2.0 (%u-bit, double at %u in a record)\n", (unsigned)(8 * sizeof(void *)),
           (unsigned)offsetof(struct double_probe, d));
    return 0;
}
