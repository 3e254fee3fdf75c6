// A writer on a fresh temporary song file for each test; the bytes after the 22-byte header are
// what the writer tests look at. The writer is closed after the test unless the test closed it
// (and set writer to null).
#ifndef TESTS_SUPPORT_SONG_ON_FILE_H
#define TESTS_SUPPORT_SONG_ON_FILE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "smf_writer.h"
#include "temp_files.h"

class song_on_file : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = temp_path("song.mid");
        writer = smf_open(path.c_str());
        ASSERT_NE(writer, nullptr);
    }
    void TearDown() override
    {
        if (writer) smf_close(writer);
        std::remove(path.c_str());
    }
    std::vector<uint8_t> track_bytes()
    {
        std::fflush(writer->file);
        std::vector<uint8_t> all = read_file(path);
        return std::vector<uint8_t>(all.begin() + 22, all.end());
    }
    std::string path;
    smf_writer *writer = nullptr;
};

#endif
