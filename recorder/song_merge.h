// A take joined to the song it was played along with: format 1, the song's tracks as its file
// holds them (its division, its tempo map), then the take as a track of its own, written by the
// writer on the song's timing.
#ifndef RECORDER_SONG_MERGE_H
#define RECORDER_SONG_MERGE_H

#include <string>

#include "take.h"
#include "take_file.h"

namespace smf {

// SMF_RECORDER_OK, SMF_RECORDER_BAD_SONG (the song's file cannot be read as format 0 or 1) or
// SMF_RECORDER_WRITE_FAILED, with *detail saying why; nothing is left at path on failure.
int write_merged(const take &kept, const take_timing &timing, const std::string &song_path, const std::string &path,
                 std::string *detail);

}  // namespace smf

#endif
