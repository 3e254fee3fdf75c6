// Console set-up on Windows. Standard output stays in text mode: the texts' "\n" reach a file or
// pipe as "\r\n", as Windows programs write them.
#include "../console.h"

#include <cstdio>
#include <cstdlib>
#include <io.h>
#include <windows.h>

namespace smf {

namespace {
constexpr UINT japanese_code_page = 932;
UINT saved_output_code_page = 0;

void restore_output_code_page()
{
    SetConsoleOutputCP(saved_output_code_page);
}

// The texts are CP932 bytes. A console window showing another code page is switched to 932
// for the program's run and given its own back at exit; files and pipes get the bytes as they are.
void use_japanese_code_page()
{
    DWORD mode;
    if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
        return;
    UINT current = GetConsoleOutputCP();
    if (current == japanese_code_page || !SetConsoleOutputCP(japanese_code_page))
        return;
    saved_output_code_page = current;
    std::atexit(restore_output_code_page);
}
}  // namespace

void console_setup()
{
    if (_isatty(_fileno(stdout)))
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    else
        std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
    use_japanese_code_page();
}

bool output_is_terminal()
{
    return _isatty(_fileno(stdout)) != 0;
}

}  // namespace smf
