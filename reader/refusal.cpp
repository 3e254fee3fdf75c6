// The texts of a refused file: its name, where in it, and what is wrong.
#include <cstdio>

#include "load_context.h"

bool refuse(const load_context &context, size_t offset, const char *problem)
{
    if (context.message && context.message_size > 0)
        std::snprintf(context.message, context.message_size, "%s: %llu バイト目: %s", context.name,
                      static_cast<unsigned long long>(offset), problem);
    return false;
}

bool refuse_whole(const load_context &context, const char *problem)
{
    if (context.message && context.message_size > 0)
        std::snprintf(context.message, context.message_size, "%s: %s", context.name, problem);
    return false;
}
