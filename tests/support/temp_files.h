// Small helpers for tests that write files: a private temporary folder and whole-file reads.
#ifndef TESTS_SUPPORT_TEMP_FILES_H
#define TESTS_SUPPORT_TEMP_FILES_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A fresh path in the system's temporary folder, unique to this process and call.
std::string temp_path(const std::string &name);

std::vector<uint8_t> read_file(const std::string &path);

// Parses "4D 54 68 64 ..." into bytes, so expected files read like the documentation.
std::vector<uint8_t> hex_bytes(const char *text);

#endif
