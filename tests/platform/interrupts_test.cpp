// Interrupts as a program sees them: while caught, an interrupt asks to stop and the program's own
// handler still runs; releasing forgets it and gives the program its handler back; a second
// interrupt while the first is waited for ends the program as that signal would.
#include <gtest/gtest.h>

#include <csignal>
#include <initializer_list>

#include "smf_player.h"

namespace {

volatile sig_atomic_t own_calls = 0;
void own_handler(int) { own_calls = own_calls + 1; }

TEST(Interrupts, TheProgramsHandlerRunsWhileCaughtAndComesBackAfter)
{
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal_number);
        own_calls = 0;
        struct sigaction own = {};
        own.sa_handler = own_handler;
        sigemptyset(&own.sa_mask);
        ASSERT_EQ(0, sigaction(signal_number, &own, nullptr));

        smf_catch_interrupts();
        EXPECT_EQ(0, smf_interrupted());
        raise(signal_number);
        EXPECT_EQ(1, smf_interrupted());
        EXPECT_EQ(1, own_calls) << "the program's handler was not called";

        smf_release_interrupts();
        EXPECT_EQ(0, smf_interrupted()) << "later playbacks would stop at once";
        raise(signal_number);
        EXPECT_EQ(0, smf_interrupted());
        EXPECT_EQ(2, own_calls) << "the program's handler was not put back";
        signal(signal_number, SIG_DFL);
    }
}

TEST(Interrupts, ASecondInterruptEndsTheProgramAtOnce)
{
    EXPECT_EXIT(
        {
            smf_catch_interrupts();
            raise(SIGTERM);  // asks to stop; the program goes on
            if (!smf_interrupted())
                _exit(2);
            raise(SIGTERM);  // asked again while the first is still waited for
            _exit(3);
        },
        testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
