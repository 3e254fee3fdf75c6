#include "../console.h"

#include <cstdio>
#include <unistd.h>

void platform_console_setup()
{
    if (isatty(fileno(stdout)))
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    else
        std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
}
