/*
 * Formats seconds as h:mm:ss with the fraction dropped; 3725.9 gives 1:02:05.
 */
#include "clock_text.h"

#include <cstdio>

std::string clock_text(double seconds)
{
    char text[32];
    long long whole = static_cast<long long>(seconds > 0 ? seconds : 0);
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}
