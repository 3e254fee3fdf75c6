// Marks the library's public functions: in a shared build they are the only ones exported.
#ifndef SMF_API_H
#define SMF_API_H

#if defined(__GNUC__) && !defined(_WIN32)
#define SMF_API __attribute__((visibility("default")))
#else
#define SMF_API
#endif

#endif
