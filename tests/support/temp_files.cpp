/*
 * Builds paths under the temporary folder, made distinct by process id and a counter, and reads
 * bytes from a whole file or from hex text.
 */
#include "temp_files.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

std::string temp_path(const std::string &name)
{
    // Atomic, so that calls from several threads still get distinct numbers; the process id keeps
    // parallel test processes apart.
    static std::atomic<int> counter{0};
    const char *dir = std::getenv("TMPDIR");
#ifdef _WIN32
    if (!dir) dir = std::getenv("TEMP");
    if (!dir) dir = ".";
#else
    if (!dir) dir = "/tmp";
#endif
    std::ostringstream path;
    path << dir << "/smf_test_" << getpid() << "_" << counter++ << "_" << name;
    return path.str();
}

std::vector<uint8_t> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives an empty vector, not an error.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> hex_bytes(const char *text)
{
    std::vector<uint8_t> bytes;
    std::istringstream in(text);
    unsigned value;
    // Reads whitespace-separated hex numbers up to the first that does not parse, and keeps only
    // the low eight bits of each, so 1FF becomes FF.
    while (in >> std::hex >> value)
        bytes.push_back(static_cast<uint8_t>(value));
    return bytes;
}
