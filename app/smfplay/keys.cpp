#include "keys.h"

key key_of(int c)
{
    if (c >= '1' && c <= '9')
        return static_cast<key>(KEY_MUTE_1 + (c - '1'));
    switch (c) {
    case ' ': return KEY_PAUSE;
    case '+': case '=': return KEY_FASTER;
    case '-': case '_': return KEY_SLOWER;
    case 'n': case 'N': return KEY_NEXT;
    case 'q': case 'Q': return KEY_QUIT;
    case '0': return KEY_MUTE_10;
    case 't': return KEY_TRANSPOSE_DOWN;
    case 'T': return KEY_TRANSPOSE_UP;
    case 'a': case 'A': return KEY_SET_A;
    case 'b': case 'B': return KEY_SET_B;
    case 'c': case 'C': return KEY_CLEAR_AB;
    default: return KEY_NONE;
    }
}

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
            return key_of(c);
        }
        if (waited >= ms)
            return KEY_NONE;
        Sleep(10);
    }
}

void keys_suspend() {}

#else

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "signal_chain.h"

namespace {

termios saved;
bool terminal = false;              // standard input is a terminal: keys when in the foreground
volatile sig_atomic_t raw = 0;      // the terminal is in raw mode now
volatile sig_atomic_t wanted = 0;   // between keys_begin and keys_end
volatile sig_atomic_t suspend_asked = 0;
const int interrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction before[4], before_stop;

// The terminal's foreground job is ours: only then may its modes change and keys be read (a
// background job doing either is stopped by SIGTTOU or SIGTTIN).
bool in_foreground()
{
    pid_t group = tcgetpgrp(STDIN_FILENO);
    return group != -1 && group == getpgrp();
}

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
    if (in_foreground() && tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0)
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
        if (!smf::call_previous_handler(next, number, info, context) && !(next.sa_flags & SA_SIGINFO) &&
            next.sa_handler == SIG_DFL) {
            signal(number, SIG_DFL);
            raise(number);
        }
    }
    errno = saved_errno;
}

// Ctrl+Z: the program does not stop here, with notes sounding, but once the playback has been
// silenced (keys_suspend). The terminal is the shell's again at once.
void on_stop(int)
{
    int saved_errno = errno;
    give_back();
    suspend_asked = 1;
    errno = saved_errno;
}

void take_stop()
{
    struct sigaction stop = {};
    stop.sa_handler = on_stop;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, nullptr);
}

bool byte_within(int ms, unsigned char *c)
{
    pollfd in = {STDIN_FILENO, POLLIN, 0};
    int ready = poll(&in, 1, ms);
    if (ready != 1)
        return false;
    ssize_t got = read(STDIN_FILENO, c, 1);
    if (got == 1)
        return true;
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        give_back();
        terminal = false;  // the terminal has gone (hung up): no more keys, and no busy loop
    }
    return false;
}

}  // namespace

bool keys_begin()
{
    terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    struct sigaction action = {};
    action.sa_sigaction = on_interrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;  // no SA_RESTART, as the player's: a wait sees the interrupt
    for (int i = 0; i < 4; ++i)
        sigaction(interrupts[i], &action, &before[i]);
    sigaction(SIGTSTP, nullptr, &before_stop);
    // A shell without job control starts its background jobs with SIGTSTP ignored: left so.
    if (before_stop.sa_handler != SIG_IGN)
        take_stop();
    suspend_asked = 0;
    wanted = 1;
    if (terminal)
        go_raw();
    return terminal;
}

void keys_end()
{
    if (!wanted)
        return;
    wanted = 0;
    give_back();
    sigaction(SIGTSTP, &before_stop, nullptr);
    for (int i = 0; i < 4; ++i)
        sigaction(interrupts[i], &before[i], nullptr);
}

void keys_suspend()
{
    suspend_asked = 0;
    give_back();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);  // stopped here until the shell continues the job
    if (wanted && before_stop.sa_handler != SIG_IGN)
        take_stop();
}

key read_key(int ms)
{
    if (suspend_asked)
        return KEY_SUSPEND;
    // Brought to the foreground (fg) the keys are read again; in the background only the time
    // passes.
    bool foreground = terminal && in_foreground();
    if (terminal && !raw && foreground)
        go_raw();
    else if (raw && !foreground)
        raw = 0;  // sent to the background by another way than Ctrl+Z: the shell has the terminal
    unsigned char c;
    if (!raw) {
        poll(nullptr, 0, ms);
        return suspend_asked ? KEY_SUSPEND : KEY_NONE;
    }
    if (!byte_within(ms, &c))
        return suspend_asked ? KEY_SUSPEND : KEY_NONE;
    if (c == 0x1B) {  // an arrow: ESC [ C or ESC O C (right), D (left)
        unsigned char open, code;
        if (!byte_within(30, &open) || (open != '[' && open != 'O') || !byte_within(30, &code))
            return KEY_NONE;
        return code == 'D' ? KEY_BACK : code == 'C' ? KEY_FORWARD : KEY_NONE;
    }
    return key_of(c);
}

#endif
