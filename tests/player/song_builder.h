// Event lists built in memory for the player's tests, without a song file.
#ifndef TESTS_PLAYER_SONG_BUILDER_H
#define TESTS_PLAYER_SONG_BUILDER_H

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <string>
#include <vector>

#include "scripted_platform.h"
#include "smf_player.h"
#include "smf_writer.h"

struct song {
    std::deque<smf_event> events;  // a deque keeps the records where they are as it grows
    std::deque<std::array<uint8_t, 3>> extras;
    std::deque<std::vector<uint8_t>> long_extras;  // each exactly as long as its record says
    smf_writer writer{};

    song &add(int32_t delta, uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0)
    {
        events.push_back(smf_event{delta, status, data1, data2, nullptr, nullptr, 0});
        link();
        return *this;
    }
    song &add_extra(int32_t delta, uint8_t status, uint8_t data1, uint8_t data2, std::array<uint8_t, 3> extra)
    {
        extras.push_back(extra);
        events.push_back(smf_event{delta, status, data1, data2, extras.back().data(), nullptr, 0});
        link();
        return *this;
    }
    // A record of more than six bytes, as the writer and the loader make them: the event's bytes
    // as the file holds them, extra holding all after the first three.
    song &add_long(int32_t delta, const std::vector<uint8_t> &bytes)
    {
        long_extras.emplace_back(bytes.begin() + 3, bytes.end());
        events.push_back(smf_event{delta, bytes[0], bytes[1], bytes[2], long_extras.back().data(), nullptr,
                                   static_cast<uint32_t>(bytes.size())});
        link();
        return *this;
    }
    song &note(int32_t delta_on, uint8_t key, int32_t ticks)
    {
        return add(delta_on, 0x90, key, 127).add(ticks, 0x80, key, 127);
    }
    song &tempo(int32_t delta, uint32_t value)
    {
        return add_extra(delta, 0xFF, 0x51, 3,
                         {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)});
    }
    song &end(int32_t delta = 0) { return add(delta, 0xFF, 0x2F, 0); }

private:
    void link()
    {
        if (events.size() == 1)
            writer.head = &events.back();
        else
            events[events.size() - 2].next = &events.back();
        writer.tail = &events.back();
    }
};

// The demo program's melody as the writer records it, with its end of track.
inline song demo_song()
{
    song s;
    s.note(0, 60, 480).note(0, 62, 480).note(0, 64, 1920).tempo(0, 5000000);
    s.note(0, 60, 48).note(0, 62, 48).note(0, 64, 192).end();
    return s;
}

// Plays s from start on device 0 and returns what the player printed.
inline std::string play(const song &s, double start = 0.0)
{
    testing::internal::CaptureStdout();
    scripted_play(&s.writer, start, 0);
    return testing::internal::GetCapturedStdout();
}

inline const char *backspaces() { return "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b"; }

#endif
