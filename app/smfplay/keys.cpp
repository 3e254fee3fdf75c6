#include "keys.h"

#ifdef _WIN32

#include <conio.h>
#include <windows.h>

namespace {
bool reading = false;
}

// The console's own keyboard queue: no mode to change, and Ctrl+C stays the console's.
bool keys_begin()
{
    DWORD mode;
    reading = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
    return reading;
}

void keys_end()
{
    reading = false;
}

key read_key(int ms)
{
    for (int waited = 0;; waited += 10) {
        if (reading && _kbhit()) {
            int c = _getch();
            if (c == 0 || c == 0xE0) {  // an arrow or another key of two codes
                int code = _getch();
                return code == 'K' ? KEY_BACK : code == 'M' ? KEY_FORWARD : KEY_NONE;
            }
            switch (c) {
            case ' ': return KEY_PAUSE;
            case '+': case '=': return KEY_FASTER;
            case '-': case '_': return KEY_SLOWER;
            case 'n': case 'N': return KEY_NEXT;
            case 'q': case 'Q': return KEY_QUIT;
            default: return KEY_NONE;
            }
        }
        if (waited >= ms)
            return KEY_NONE;
        Sleep(10);
    }
}

#else

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

termios saved;
volatile sig_atomic_t raw = 0;      // the terminal is in raw mode now
volatile sig_atomic_t wanted = 0;   // between keys_begin and keys_end
const int interrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction before[4], before_stop, before_continue;

void give_back()
{
    if (raw) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        raw = 0;
    }
}

void go_raw()
{
    termios keys = saved;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0)
        raw = 1;
}

// The terminal goes back first; then the handler that was there before (the player's, which
// stops the playback) or, where there was none, what the signal does by default.
void on_interrupt(int number, siginfo_t *info, void *context)
{
    int saved_errno = errno;
    give_back();
    for (int i = 0; i < 4; ++i) {
        if (interrupts[i] != number)
            continue;
        const struct sigaction &next = before[i];
        if (next.sa_flags & SA_SIGINFO) {
            if (next.sa_sigaction)
                next.sa_sigaction(number, info, context);
        } else if (next.sa_handler == SIG_DFL) {
            signal(number, SIG_DFL);
            raise(number);
        } else if (next.sa_handler != SIG_IGN) {
            next.sa_handler(number);
        }
    }
    errno = saved_errno;
}

// Ctrl+Z: the shell gets its terminal back while the program is stopped; raw again on return.
void on_stop(int)
{
    int saved_errno = errno;
    give_back();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);  // delivered, and the program stopped, once this handler returns
    errno = saved_errno;
}

void on_continue(int)
{
    int saved_errno = errno;
    if (wanted) {
        go_raw();
        struct sigaction action = {};
        action.sa_handler = on_stop;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTSTP, &action, nullptr);
    }
    errno = saved_errno;
}

}  // namespace

bool keys_begin()
{
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0)
        return false;
    struct sigaction action = {};
    action.sa_sigaction = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;  // no SA_RESTART, as the player's: a wait sees the interrupt
    for (int i = 0; i < 4; ++i)
        sigaction(interrupts[i], &action, &before[i]);
    struct sigaction stop = {};
    stop.sa_handler = on_stop;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &before_stop);
    struct sigaction resume = {};
    resume.sa_handler = on_continue;
    sigemptyset(&resume.sa_mask);
    sigaction(SIGCONT, &resume, &before_continue);
    wanted = 1;
    go_raw();
    return true;
}

void keys_end()
{
    if (!wanted)
        return;
    wanted = 0;
    give_back();
    sigaction(SIGTSTP, &before_stop, nullptr);
    sigaction(SIGCONT, &before_continue, nullptr);
    for (int i = 0; i < 4; ++i)
        sigaction(interrupts[i], &before[i], nullptr);
}

namespace {

bool byte_within(int ms, unsigned char *c)
{
    pollfd in = {STDIN_FILENO, POLLIN, 0};
    return poll(&in, 1, ms) == 1 && (in.revents & POLLIN) && read(STDIN_FILENO, c, 1) == 1;
}

}  // namespace

key read_key(int ms)
{
    unsigned char c;
    if (!byte_within(ms, &c))
        return KEY_NONE;
    if (c == 0x1B) {  // an arrow: ESC [ C or ESC O C (right), D (left)
        unsigned char open, code;
        if (!byte_within(30, &open) || (open != '[' && open != 'O') || !byte_within(30, &code))
            return KEY_NONE;
        return code == 'D' ? KEY_BACK : code == 'C' ? KEY_FORWARD : KEY_NONE;
    }
    switch (c) {
    case ' ': return KEY_PAUSE;
    case '+': case '=': return KEY_FASTER;
    case '-': case '_': return KEY_SLOWER;
    case 'n': case 'N': return KEY_NEXT;
    case 'q': case 'Q': return KEY_QUIT;
    default: return KEY_NONE;
    }
}

#endif
