// The library's version, as it was built: a program compares it with the SMF_VERSION its
// headers had.
#include "smf_api.h"

#define SMF_TEXT_OF(x) #x
#define SMF_TEXT(x) SMF_TEXT_OF(x)

const char *smf_version(void)
{
    return SMF_TEXT(SMF_VERSION_MAJOR) "." SMF_TEXT(SMF_VERSION_MINOR) "." SMF_TEXT(SMF_VERSION_PATCH);
}

unsigned smf_version_number(void)
{
    return static_cast<unsigned>(SMF_VERSION);
}
