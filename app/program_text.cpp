#include "program_text.h"

#if defined(SMF_HAVE_GETTEXT)
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "catalogue_dir.h"
#endif

void program_text_setup()
{
#if defined(SMF_HAVE_GETTEXT)
    const char *locale = std::setlocale(LC_MESSAGES, "");
    const std::string dir = smf::catalogue_dir(reinterpret_cast<const void *>(&program_text_setup), SMF_LOCALE_FROM_LIB,
                                                SMF_LOCALE_FROM_BIN, SMF_LOCALE_DIR, SMF_CATALOGUE_PROBE);
    bindtextdomain(SMF_TEXT_DOMAIN, dir.c_str());
    bind_textdomain_codeset(SMF_TEXT_DOMAIN, "UTF-8");
    textdomain(SMF_TEXT_DOMAIN);
    if (!locale || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0 ||
        std::strncmp(locale, "C.", 2) == 0 || std::strncmp(locale, "ja", 2) == 0)
        return;
    // A German or French user reads English sooner than Japanese: English ends the list of
    // languages gettext tries (the library's texts follow it too).
    const char *languages = std::getenv("LANGUAGE");
    std::string tried = languages && *languages ? std::string(languages) + ":en" : std::string(locale) + ":en";
    setenv("LANGUAGE", tried.c_str(), 1);
#endif
}
