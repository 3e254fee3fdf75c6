/*
 * Makes stdout unbuffered when it is a terminal, so each write shows at once, and fully buffered
 * otherwise; also reports which case holds.
 */
#include "../console.h"

#include <cstdio>
#include <unistd.h>

namespace smf {

void console_setup()
{
    if (isatty(fileno(stdout)))
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    else
        std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
}

bool output_is_terminal()
{
    return isatty(fileno(stdout)) != 0;
}

}  // namespace smf
