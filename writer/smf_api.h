// Marks the library's public functions (in a shared build they are the only ones exported) and
// says which version of the interface these headers describe.
#ifndef SMF_API_H
#define SMF_API_H

// The project's version: CMake reads it from here, so this is the one place to change it. The
// minor number grows with each addition to the interface, the major number with any change that
// breaks a program built against an earlier release (see the README's version policy).
#define SMF_VERSION_MAJOR 1
#define SMF_VERSION_MINOR 3
#define SMF_VERSION_PATCH 0
// One number to compare in the preprocessor: #if SMF_VERSION >= SMF_MAKE_VERSION(1, 2, 0).
#define SMF_MAKE_VERSION(major, minor, patch) ((major) * 10000L + (minor) * 100L + (patch))
#define SMF_VERSION SMF_MAKE_VERSION(SMF_VERSION_MAJOR, SMF_VERSION_MINOR, SMF_VERSION_PATCH)

#if defined(__GNUC__) && !defined(_WIN32)
#define SMF_API __attribute__((visibility("default")))
#else
#define SMF_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// The version of the library the program runs with, which may be later than the headers it was
// built with (SMF_VERSION): "1.3.0", and 10300 for it.
SMF_API const char *smf_version(void);
SMF_API unsigned smf_version_number(void);

#ifdef __cplusplus
}
#endif

#endif
