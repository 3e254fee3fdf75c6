// A small strict reader of the songs this writer produces: format 0, one track, division 480,
// a track length equal to the bytes that follow, deltas of at most four bytes, every event
// complete, and one end-of-track event, last.
#ifndef TESTS_SUPPORT_SMF_CHECK_H
#define TESTS_SUPPORT_SMF_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

struct checked_event {
    int32_t delta;
    std::vector<uint8_t> bytes;  // the event as written, status byte first
};

// Parses a whole file. Returns an empty string when it is well formed (events filled in),
// otherwise what is wrong with it.
std::string check_song(const std::vector<uint8_t> &file, std::vector<checked_event> *events);

#endif
