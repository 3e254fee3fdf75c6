/*
 * Reports whether standard output is a console, through _isatty on its descriptor.
 */
#include "../console.h"

#include <cstdio>
#include <io.h>

bool platform_output_is_terminal()
{
    return _isatty(_fileno(stdout)) != 0;
}
