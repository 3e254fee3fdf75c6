// Every song the writer writes loads back to the very list the writer recorded.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "demo_song.h"
#include "list_builder.h"
#include "smf_reader.h"
#include "song_bytes.h"

namespace {

struct field_record {
    int32_t delta;
    uint8_t status, data1, data2;
    uint32_t length;
    bytes extra;  // length - 3 bytes when the event is longer than three, else what extra holds
    bool operator==(const field_record &o) const
    {
        return delta == o.delta && status == o.status && data1 == o.data1 && data2 == o.data2 &&
               length == o.length && extra == o.extra;
    }
};

std::ostream &operator<<(std::ostream &out, const field_record &r)
{
    return out << "{" << r.delta << " " << int(r.status) << " " << int(r.data1) << " " << int(r.data2)
               << " length " << r.length << " extra " << r.extra.size() << "}";
}

std::vector<field_record> fields_of(const smf_writer *list)
{
    std::vector<field_record> out;
    for (const smf_event *e = list->head; e; e = e->next) {
        field_record r{e->delta, e->status, e->data1, e->data2, e->length, {}};
        if (e->extra) r.extra.assign(e->extra, e->extra + (e->length > 6 ? e->length - 3 : 3));
        out.push_back(r);
    }
    return out;
}

// Composes a song into a file; returns the list the writer recorded, end of track included.
std::vector<field_record> compose(const std::string &path, const std::function<void(smf_writer *)> &song)
{
    smf_writer *writer = smf_open(path.c_str());
    song(writer);
    std::vector<field_record> recorded = fields_of(writer);
    recorded.push_back(field_record{writer->pending_delta, 0xFF, 0x2F, 0x00, 3, {}});
    EXPECT_EQ(smf_close(writer), 0);
    return recorded;
}

void every_kind_of_event(smf_writer *w)
{
    smf_message2(w, 0xC0, 9, 5);
    smf_message3(w, 0xB0, 1, 7, 100);
    smf_advance(w, 16384);
    smf_message3(w, 0x90, 2, 64, 1);
    smf_message3(w, 0x90, 2, 65, 1);  // the file holds no running status, the list no change
    smf_set_tempo(w, 600000);
    smf_advance(w, 0x0FFFFFFF);
    smf_message3(w, 0xE0, 15, 0, 64);
    smf_message2(w, 0xD0, 3, 99);
    smf_message3(w, 0xA0, 4, 60, 30);
    smf_set_time_base(w, 96);
    smf_note(w, 72, 7);
    smf_put_tempo(w, 0xFFFFFF);
    const uint8_t short_sysex[6] = {0xF0, 0x04, 0x41, 0x10, 0x42, 0xF7};
    const uint8_t escape[4] = {0xF7, 0x02, 0xF3, 0x01};
    const uint8_t text[5] = {0xFF, 0x01, 0x02, 'h', 'i'};
    const uint8_t empty_meta[3] = {0xFF, 0x7F, 0x00};
    smf_put_event(w, short_sysex, 6);
    smf_advance(w, 3);
    smf_put_event(w, escape, 4);
    smf_put_event(w, text, 5);
    smf_put_event(w, empty_meta, 3);
    // Long events as the writer's own operations for them record them.
    bytes long_sysex = join({{0xF0}, quantity(70000), bytes(69999, 0x11), {0xF7}});
    bytes long_meta = join({{0xFF, 0x05}, quantity(300), bytes(300, 'a')});
    smf_advance(w, 200);
    smf::write_and_record(w, long_sysex.data(), static_cast<uint32_t>(long_sysex.size()));
    smf::write_and_record(w, long_meta.data(), static_cast<uint32_t>(long_meta.size()));
    smf_advance(w, 1234);
}

TEST(LoaderRoundTrip, WrittenSongsLoadBackToTheRecordedList)
{
    const struct {
        const char *what;
        std::function<void(smf_writer *)> song;
    } songs[] = {
        {"the demo song", compose_demo_song},
        {"every kind of event", every_kind_of_event},
        {"an empty song", [](smf_writer *) {}},
    };
    for (const auto &s : songs) {
        std::string path = temp_path("round_trip.mid");
        std::vector<field_record> recorded = compose(path, s.song);
        char message[256];
        smf_writer *loaded = smf_song_load(path.c_str(), message, sizeof message);
        ASSERT_NE(loaded, nullptr) << s.what << ": " << message;
        EXPECT_EQ(fields_of(loaded), recorded) << s.what;
        smf_close(loaded);
        std::remove(path.c_str());
    }
}

}  // namespace
