// Devices 1 to N on a system with no port to reach: no ALSA sequencer and no JACK server by the
// name this test gives (JACK_DEFAULT_SERVER), which must not be started either.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

#include <jack/jack.h>

#include "clock.h"
#include "devices.h"

namespace {

class no_server : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access("/dev/snd/seq", F_OK) == 0)
            GTEST_SKIP() << "this system has an ALSA sequencer";
        server = "smf-no-server-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        setenv("JACK_NO_START_SERVER", "1", 1);
    }

    std::string server;
};

// Entries in a /proc/self folder: open descriptors or threads.
int count_entries(const char *folder)
{
    int count = 0;
    if (DIR *dir = opendir(folder)) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// Standard error redirected to a temporary file for the life of the object.
struct captured_stderr {
    FILE *file = std::tmpfile();
    int saved = dup(2);

    captured_stderr()
    {
        std::fflush(stderr);
        dup2(fileno(file), 2);
    }
    ~captured_stderr()
    {
        restore();
        std::fclose(file);
    }
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        saved = -1;
    }
    std::string text()
    {
        restore();
        std::string all;
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;)
            all += static_cast<char>(c);
        return all;
    }
};

// Port index (0 for device 1) through the registry.
std::unique_ptr<smf::device> open_port_device(unsigned index, int *why)
{
    smf::open_request request;
    request.id = index + 1;
    request.playback_clock = &smf::system_clock();
    smf::open_failure failure;
    std::unique_ptr<smf::device> opened = smf::open_device(request, &failure);
    *why = failure.why;
    return opened;
}

TEST_F(no_server, every_device_number_is_no_such_device)
{
    for (unsigned index : {0u, 1u, 15u, UINT_MAX - 1}) {
        int why = smf::OPEN_OK;
        EXPECT_EQ(open_port_device(index, &why), nullptr) << "index " << index;
        EXPECT_EQ(why, smf::OPEN_NO_SUCH_DEVICE) << "index " << index;
    }
}

TEST_F(no_server, failed_opens_leave_no_descriptor_thread_or_word_behind)
{
    int result;
    open_port_device(0, &result);  // libraries set up once
    const int descriptors = count_entries("/proc/self/fd");
    const int threads = count_entries("/proc/self/task");
    {
        captured_stderr err;
        for (int i = 0; i < 20; ++i)
            open_port_device(0, &result);
        EXPECT_EQ(err.text(), "");
    }
    EXPECT_EQ(count_entries("/proc/self/fd"), descriptors);
    EXPECT_EQ(count_entries("/proc/self/task"), threads);
}

// libjack's hooks are ours only while we call it: the program's own come back afterwards.
void programs_own_jack_hook(const char *) {}

TEST_F(no_server, the_programs_own_jack_hooks_come_back)
{
    jack_set_error_function(programs_own_jack_hook);
    jack_set_info_function(programs_own_jack_hook);
    int result;
    open_port_device(0, &result);
    smf::device_names();
    EXPECT_EQ(jack_error_callback, programs_own_jack_hook);
    EXPECT_EQ(jack_info_callback, programs_own_jack_hook);
    jack_set_error_function(nullptr);
    jack_set_info_function(nullptr);
}

TEST_F(no_server, no_server_is_started)
{
    int result;
    open_port_device(0, &result);
    // A server would leave its socket and semaphores under its name in /dev/shm.
    int found = 0;
    if (DIR *dir = opendir("/dev/shm")) {
        while (dirent *entry = readdir(dir))
            found += std::string(entry->d_name).find(server) != std::string::npos;
        closedir(dir);
    }
    EXPECT_EQ(found, 0);
}

}  // namespace
