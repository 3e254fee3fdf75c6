// Interrupts as a program sees them: while caught, an interrupt asks to stop and the program's own
// handler still runs; releasing forgets it and gives the program its handler back; signals that
// come together are one request, and only one that comes once the first has been waited for a
// while ends the program as that signal would.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>
#include <thread>
#include <unistd.h>

#include "stop.h"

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

// timeout(1) sends SIGTERM to the program and then to its process group: the second, right after
// the first, must not cut the clean-up of the first short.
TEST(Interrupts, SignalsThatComeTogetherAreOneRequest)
{
    EXPECT_EXIT(
        {
            smf_catch_interrupts();
            raise(SIGTERM);  // asks to stop; the program goes on
            raise(SIGTERM);  // the same request, sent to the group
            raise(SIGINT);
            _exit(smf_interrupted() ? 3 : 2);
        },
        testing::ExitedWithCode(3), "");
}

// Even then, a client being closed on a thread of its own (a release) is let finish first: a
// JACK server whose client died in the middle of closing answers no one for many seconds.
TEST(Interrupts, AnInterruptAfterTheFirstWasWaitedForEndsTheProgramOnceItsReleasesAreDone)
{
    EXPECT_EXIT(
        {
            smf_catch_interrupts();
            raise(SIGTERM);
            if (!smf_interrupted())
                _exit(2);
            smf::release_begins();
            std::thread closing([] {
                usleep(2400 * 1000);
                std::fputs("closed\n", stderr);
                smf::release_ends();
            });
            closing.detach();
            usleep(2100 * 1000);  // the first request has been waited for long enough
            raise(SIGTERM);
            _exit(3);
        },
        testing::KilledBySignal(SIGTERM), "closed");
}

}  // namespace
