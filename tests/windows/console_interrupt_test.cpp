// The console control handler: Ctrl+C and Ctrl+Break become a stop request and the program ends
// afterwards as an interrupted one would; the other console events are left to the system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "clock.h"
#include "interrupts.h"
#include "stop.h"

using namespace smf;

TEST(console_interrupt, leaves_close_logoff_and_shutdown_to_the_system)
{
    for (DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
        EXPECT_FALSE(console_interrupt(event)) << event;
        EXPECT_FALSE(interrupt_caught()) << event;
    }
    finish_interrupt();  // nothing caught: returns
    SUCCEED();
}

// Each case runs in a child process (death tests re-run the program on Windows), so the stop
// request of one cannot leak into another.
TEST(console_interrupt, ctrl_c_and_ctrl_break_stop_then_end_with_the_interrupted_status)
{
    for (DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
        EXPECT_EXIT(
            {
                if (!console_interrupt(event) || !interrupt_caught())
                    std::exit(2);
                finish_interrupt();
                std::exit(0);
            },
            ::testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT)), "")
            << event;
    }
}

// The player's sleep ends soon after Ctrl+C or the playback's own stop flag, however long it was
// asked to last; without either it lasts at least as long as asked. In a child process each, as
// above. The bounds are generous: they tell a cut-short sleep from a 20-second one.
// Each case runs in a process of its own (the interrupt flag cannot be taken back) and ends it
// with 0 when the sleep behaved.
static void sleep_cut_short_by_ctrl_c()
{
    catch_interrupts();
    std::thread later([] {
        Sleep(50);
        console_interrupt(CTRL_C_EVENT);
    });
    DWORD start = GetTickCount();
    system_clock().sleep_ms(20000, nullptr);
    DWORD took = GetTickCount() - start;
    later.join();
    std::exit(took < 5000 ? 0 : 3);
}

static void sleep_cut_short_by_a_watched_stop()
{
    static int stop = 0;
    std::thread later([] {
        Sleep(50);
        __atomic_store_n(&stop, 1, __ATOMIC_RELEASE);
    });
    DWORD start = GetTickCount();
    system_clock().sleep_ms(20000, &stop);
    DWORD took = GetTickCount() - start;
    later.join();
    std::exit(took < 5000 ? 0 : 3);
}

static void sleep_lasts_its_whole_length_otherwise()
{
    catch_interrupts();
    LARGE_INTEGER frequency;
    LARGE_INTEGER before;
    LARGE_INTEGER after;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&before);
    system_clock().sleep_ms(120, nullptr);
    QueryPerformanceCounter(&after);
    std::exit((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart >= 120 ? 0 : 3);
}

TEST(console_interrupt, the_players_sleep_ends_at_a_stop_request)
{
    EXPECT_EXIT(sleep_cut_short_by_ctrl_c(), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(sleep_cut_short_by_a_watched_stop(), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(sleep_lasts_its_whole_length_otherwise(), ::testing::ExitedWithCode(0), "");
}
