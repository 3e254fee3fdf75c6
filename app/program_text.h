// The programs' texts in the user's language. Japanese is the language they are written in; _()
// looks a text up in the program's message catalogue (po/smfplay/), where an English one waits
// for a locale that asks for it. Without gettext (the Windows build) every text stays as written.
#ifndef APP_PROGRAM_TEXT_H
#define APP_PROGRAM_TEXT_H

#if defined(SMF_HAVE_GETTEXT)
#include <libintl.h>
#define _(text) gettext(text)
#else
#define _(text) (text)
#endif
// A text in a table, translated where the table is read (with _()).
#define N_(text) text

// Takes the language from the environment (LC_ALL, LC_MESSAGES, LANG, LANGUAGE) and binds the
// program's catalogue; only the messages' category changes, so numbers are still read and
// printed with a point. The C and POSIX locales, and Japanese, keep the Japanese texts; any other
// language without a catalogue of its own gets the English one.
void program_text_setup();

#endif
