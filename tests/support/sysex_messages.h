// System exclusive messages for tests, as a device receives them.
#ifndef TESTS_SUPPORT_SYSEX_MESSAGES_H
#define TESTS_SUPPORT_SYSEX_MESSAGES_H

#include <cstddef>
#include <cstdint>
#include <vector>

// F0, count data bytes (0, 1, 2, ... wrapping at 128), F7.
inline std::vector<uint8_t> message_of(size_t count)
{
    std::vector<uint8_t> message{0xF0};
    for (size_t i = 0; i < count; ++i)
        message.push_back(static_cast<uint8_t>(i % 128));
    message.push_back(0xF7);
    return message;
}

inline std::vector<uint8_t> joined(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

#endif
