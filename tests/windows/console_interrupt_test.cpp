// The console control handler: Ctrl+C and Ctrl+Break become a stop request and the program ends
// afterwards as an interrupted one would; the other console events are left to the system.
#include <gtest/gtest.h>

#include <cstdlib>

#include "interrupts.h"
#include "stop.h"

TEST(console_interrupt, leaves_close_logoff_and_shutdown_to_the_system)
{
    for (DWORD event : {CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT}) {
        EXPECT_FALSE(console_interrupt(event)) << event;
        EXPECT_FALSE(platform_stop_requested()) << event;
    }
    platform_finish_interrupt();  // nothing caught: returns
    SUCCEED();
}

// Each case runs in a child process (death tests re-run the program on Windows), so the stop
// request of one cannot leak into another.
TEST(console_interrupt, ctrl_c_and_ctrl_break_stop_then_end_with_the_interrupted_status)
{
    for (DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
        EXPECT_EXIT(
            {
                if (!console_interrupt(event) || !platform_stop_requested())
                    std::exit(2);
                platform_finish_interrupt();
                std::exit(0);
            },
            ::testing::ExitedWithCode(static_cast<int>(STATUS_CONTROL_C_EXIT)), "")
            << event;
    }
}
