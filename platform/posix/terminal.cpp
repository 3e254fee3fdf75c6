/*
 * Reports whether standard output is a terminal, through isatty on its file descriptor.
 */
#include "../console.h"

#include <cstdio>
#include <unistd.h>

bool platform_output_is_terminal()
{
    return isatty(fileno(stdout)) != 0;
}
