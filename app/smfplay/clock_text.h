// A time as smfplay shows it: h:mm:ss, whole seconds, a time before the start as 0:00:00.
#ifndef APP_SMFPLAY_CLOCK_TEXT_H
#define APP_SMFPLAY_CLOCK_TEXT_H

#include <string>

std::string clock_text(double seconds);

#endif
