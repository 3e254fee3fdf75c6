#include "jack_calls.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "../port_clients.h"
#include "../../stop.h"

namespace smf {

namespace {

constexpr auto bound = std::chrono::milliseconds(jack_call_bound_ms);

// What a call on a thread of its own and its caller share: the caller may have left.
struct bounded_call {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    jack_client_t *client = nullptr;
    jack_status_t status = jack_status_t(0);
};

void close_now(jack_client_t *client)
{
    quiet_jack quiet;
    jack_deactivate(client);
    jack_client_close(client);
}

}  // namespace

// Runs call on a thread of its own and waits for it up to the bound: a call that returned is
// joined, so that nothing of it (its thread, the hooks it held) outlives this; one that did not
// is left to finish by itself. False when it was left.
bool run_bounded(const std::shared_ptr<bounded_call> &call, std::thread worker)
{
    std::unique_lock<std::mutex> hold(call->lock);
    if (!call->finished.wait_for(hold, bound, [&call] { return call->done; })) {
        call->abandoned = true;
        hold.unlock();
        worker.detach();
        return false;
    }
    hold.unlock();
    worker.join();
    return true;
}

jack_client_t *open_client_bounded(const std::string &name, open_outcome *outcome)
{
    open_outcome ignored;
    if (!outcome)
        outcome = &ignored;
    std::shared_ptr<bounded_call> call;
    std::thread worker;
    try {
        call = std::make_shared<bounded_call>();
        worker = std::thread([call, name] {
            quiet_jack quiet;
            jack_status_t status;
            jack_client_t *client = jack_client_open(name.c_str(), JackNoStartServer, &status);
            std::unique_lock<std::mutex> hold(call->lock);
            if (call->abandoned) {
                hold.unlock();
                if (client)
                    jack_client_close(client);  // nobody wants it any more
                return;
            }
            call->client = client;
            call->status = status;
            call->done = true;
            call->finished.notify_all();
        });
    } catch (const std::exception &) {  // no memory or no thread: call it here, unbounded
        jack_status_t status;
        jack_client_t *client = jack_client_open(name.c_str(), JackNoStartServer, &status);
        *outcome = client ? OPEN_CLIENT_OPENED : (status & JackServerFailed) ? OPEN_CLIENT_NO_SERVER : OPEN_CLIENT_REFUSED;
        return client;
    }
    if (!run_bounded(call, std::move(worker))) {
        *outcome = OPEN_CLIENT_NO_ANSWER;
        return nullptr;
    }
    *outcome = call->client ? OPEN_CLIENT_OPENED
               : (call->status & JackServerFailed) ? OPEN_CLIENT_NO_SERVER : OPEN_CLIENT_REFUSED;
    return call->client;
}

void close_client_bounded(jack_client_t *client, std::function<void()> after, bool wait)
{
    // Counted until it is done: the process does not end in the middle of it where it can wait.
    release_begins();
    std::shared_ptr<bounded_call> call;
    std::thread worker;
    try {
        call = std::make_shared<bounded_call>();
        worker = std::thread([call, client, after] {
            if (client)
                close_now(client);
            if (after)
                after();
            release_ends();
            std::lock_guard<std::mutex> hold(call->lock);
            call->done = true;
            call->finished.notify_all();
        });
    } catch (const std::exception &) {  // no thread to be had: close here, however long it takes
        if (client)
            close_now(client);
        if (after)
            after();
        release_ends();
        return;
    }
    if (wait)
        run_bounded(call, std::move(worker));
    else
        worker.detach();
}

}  // namespace smf
