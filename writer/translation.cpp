#include "translation.h"

#if defined(SMF_HAVE_GETTEXT)
#include <libintl.h>

#include <mutex>
#include <string>

#include "catalogue_dir.h"
#endif

namespace smf {

const char *translated(const char *japanese)
{
#if defined(SMF_HAVE_GETTEXT)
    // The domain is the library's own, so a program's textdomain() changes nothing here; the
    // catalogue's texts come as UTF-8 whatever LC_CTYPE the program has, like the Japanese ones.
    static std::once_flag bound;
    std::call_once(bound, [] {
        const std::string dir = catalogue_dir(reinterpret_cast<const void *>(&translated), SMF_LOCALE_FROM_LIB,
                                              SMF_LOCALE_FROM_BIN, SMF_LOCALE_DIR, SMF_CATALOGUE_PROBE);
        bindtextdomain(SMF_TEXT_DOMAIN, dir.c_str());
        bind_textdomain_codeset(SMF_TEXT_DOMAIN, "UTF-8");
    });
    return dgettext(SMF_TEXT_DOMAIN, japanese);
#else
    return japanese;
#endif
}

}  // namespace smf
