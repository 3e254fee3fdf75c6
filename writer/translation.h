// The library's texts in the program's language: Japanese is the language they are written in,
// and the message catalogue of the library's own text domain turns them into English where the
// program has set a locale asking for it. Without gettext (the Windows build) they stay Japanese.
#ifndef WRITER_TRANSLATION_H
#define WRITER_TRANSLATION_H

namespace smf {

// The text for japanese in the program's language; japanese itself where there is none.
const char *translated(const char *japanese);

}  // namespace smf

#endif
