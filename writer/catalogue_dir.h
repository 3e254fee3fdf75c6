// Where the message catalogues are: beside the installed code that looks for them, so that a
// prefix moved after the build (cmake --install --prefix elsewhere, a relocated tree) still
// finds its own; else where the build was configured to install them. Used by the library and by
// the programs, each for its own domain.
#ifndef WRITER_CATALOGUE_DIR_H
#define WRITER_CATALOGUE_DIR_H

#include <string>

#if !defined(_WIN32)
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace smf {

// The folder holding <language>/LC_MESSAGES/<domain>.mo for the code at address (a function of
// the caller's): tried relative to the file that holds it, as a library in the library folder
// (from_lib) or linked into a program in the program folder (from_bin), then configured.
// probe is one installed catalogue, "en/LC_MESSAGES/<domain>.mo".
inline std::string catalogue_dir(const void *address, const char *from_lib, const char *from_bin,
                                 const char *configured, const std::string &probe)
{
#if !defined(_WIN32)
    Dl_info info;
    if (dladdr(address, &info) && info.dli_fname && info.dli_fname[0] == '/') {
        std::string file = info.dli_fname;
        std::string dir = file.substr(0, file.rfind('/'));
        for (const char *relative : {from_lib, from_bin}) {
            std::string candidate = dir + "/" + relative;
            if (access((candidate + "/" + probe).c_str(), R_OK) == 0)
                return candidate;
        }
    }
#else
    (void)address, (void)from_lib, (void)from_bin, (void)probe;
#endif
    return configured;
}

}  // namespace smf

#endif
