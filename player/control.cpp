// The controls of a running playback, for any thread: requests are written under the player's
// lock and the playing thread is woken to take them up between or during its waits.
#include <cmath>
#include <new>
#include <system_error>

#include "control.h"
#include "play_song.h"
#include "session.h"

namespace smf {

// For example, 5.0 clamps to 4.0 and gives 4 * scale_one, and 0.1 gives 0.25 * scale_one.
int32_t scale_of(double scale)
{
    if (std::isnan(scale))
        return scale_one;
    if (scale < 0.25)
        scale = 0.25;
    if (scale > 4.0)
        scale = 4.0;
    return static_cast<int32_t>(std::lround(scale * scale_one));
}

// Allocation failure gives null instead of throwing. A null request starts at tempo 1, and no
// thread is started here.
smf_player *player_create(const smf_writer *writer, smf_playback *request)
{
    smf_player *player = new (std::nothrow) smf_player;
    if (!player)
        return nullptr;
    player->writer = writer;
    player->request = request;
    player->scale = scale_of(request ? request->tempo : 1.0);
    smf_practice_init(&player->practice);
    smf_section_init(&player->section);
    return player;
}

// Takes every request in one snapshot under the lock, so the playing thread never mixes old and
// new values. Only seek and section_asked are cleared, so each is acted on once, while pause,
// scale, transpose and mask stay as standing state.
wanted take_wanted(smf_player *player)
{
    std::lock_guard<std::mutex> hold(player->lock);
    wanted want{player->pause, player->seek, player->seek_to, player->scale,
                player->transpose, player->channel_mask, player->section_asked, player->section};
    player->seek = false;
    player->section_asked = false;
    return want;
}

void show_view(smf_player *player, const position_view &view)
{
    // Locked because smf_player_position copies view from other threads.
    std::lock_guard<std::mutex> hold(player->lock);
    player->view = view;
}

void mark_ended(smf_player *player, int ending)
{
    {
        std::lock_guard<std::mutex> hold(player->lock);
        player->ended = true;
        player->ending = ending;
        // Clearing pause makes an ended player report not paused. The notify comes after the lock
        // is released and wakes smf_player_wait.
        player->pause = false;
    }
    player->ended_changed.notify_all();
}

namespace {

constexpr uint32_t paused_sleep_ms = 1000;  // a paused playback wakes for requests

}  // namespace

bool asked(const session *s)
{
    // A cheap check without the lock; the acquire pairs with the release store in ask.
    return s->control && s->control->asked.load(std::memory_order_acquire) != 0;
}

control_outcome take_controls(session *s, int64_t ceiling)
{
    smf_player *player = s->control;
    // The exchange claims the flag, so several asks before this point collapse into one snapshot.
    if (!player || player->asked.exchange(0, std::memory_order_acq_rel) == 0)
        return CONTROL_GO_ON;
    wanted want = take_wanted(player);
    uint32_t now = s->timing->now_ms();
    s->replanned = true;
    if (want.scale != s->line.scale)
        rescale(s->line, now, want.scale);
    // The position shown never goes back behind the further of units and target.
    int64_t floor = s->units > s->target ? s->units : s->target;
    if (want.pause) {
        silence(s, true);
        int64_t at = song_at(s->line, now);
        // The paused position stays between floor and ceiling; for example, with floor 1000,
        // ceiling 2000 and a clock reading of 2500, it shows 2000.
        at = at < floor ? floor : at > ceiling ? ceiling : at;
        show_view(s, at, at);
        // Sleeps up to paused_sleep_ms at a time or until woken, and takes each new snapshot in
        // turn. A later seek replaces an earlier one, and any snapshot without pause ends the
        // wait.
        for (;;) {
            if (stop_requested(s))
                return CONTROL_STOPPED;
            if (player->asked.exchange(0, std::memory_order_acq_rel) != 0) {
                wanted more = take_wanted(player);
                if (more.seek) {
                    // The move itself waits for the resume, but its place shows at once.
                    want.seek = true;
                    want.seek_to = more.seek_to;
                    int64_t target = seek_units(s, more.seek_to);
                    show_view(s, target, target);
                    show_position(s, target);
                    if (s->progress)
                        call_progress(s, target);
                }
                // These are standing values, so the latest snapshot replaces them whole.
                want.scale = more.scale;
                want.transpose = more.transpose;
                want.channel_mask = more.channel_mask;
                if (more.section_asked) {
                    want.section_asked = true;
                    want.section = more.section;
                }
                if (!more.pause)
                    break;
            }
            s->timing->sleep_or_wake(paused_sleep_ms, s->stop, &player->wake);
        }
        // The clock map moves on by the pause: what was left of the gap is left still.
        uint32_t resumed = s->timing->now_ms();
        // The gap is taken in uint32_t, so it stays right across a wrap of the millisecond count.
        // For example, pausing at 5000 and resuming at 8000 moves both by 3000.
        s->line.anchor_ms += resumed - now;
        s->due_ms += resumed - now;
        now = resumed;
        if (want.scale != s->line.scale)
            rescale(s->line, now, want.scale);
        // Pedals that silence lifted go back down only when no seek follows.
        if (!want.seek)
            restore_pedals(s);
    }
    change_transpose(s, want.transpose);
    change_channel_mask(s, want.channel_mask);
    if (want.section_asked) {
        control_outcome taken = take_section(s, want.section, now);
        // A seek asked along with the section takes precedence over the section's outcome.
        if (taken != CONTROL_GO_ON && !want.seek)
            return taken;
    }
    if (want.seek)
        return seek_to(s, seek_units(s, want.seek_to), now) == DELIVERY_ABORT ? CONTROL_STOPPED : CONTROL_MOVED;
    show_view(s, floor, floor);
    return CONTROL_GO_ON;
}

namespace {

// Writes a request and wakes the playing thread to take it up.
template <typename Change>
int ask(smf_player *player, Change change)
{
    // A null player is reported before any range check in the callers, because those checks need a
    // non-null player.
    if (!player)
        return SMF_CONTROL_NO_PLAYER;
    {
        std::lock_guard<std::mutex> hold(player->lock);
        if (player->ended)
            return SMF_CONTROL_ENDED;
        change(*player);
    }
    // The flag is stored after the change is made under the lock, then wake ends a paused sleep at
    // once.
    player->asked.store(1, std::memory_order_release);
    player->wake.raise();
    return SMF_CONTROL_OK;
}

}  // namespace

bool player_run(smf_player *player)
{
    try {
        player->thread = std::thread([player] {
            // A failed thread start throws std::system_error, and that becomes false here.
            smf::play_song(player->writer, player->request, smf::system_setup(), player);
        });
    } catch (const std::system_error &) {
        return false;
    }
    return true;
}

void practice_begin(smf_player *player, const smf_practice &practice)
{
    // No lock is taken because no other thread has the player yet. The mask keeps one bit per
    // channel.
    player->practice = practice;
    player->transpose = practice.transpose;
    player->channel_mask = static_cast<uint16_t>(practice.channel_mask & 0xFFFF);
    player->section = practice.section;
}

}  // namespace smf

smf_player *smf_player_start(const smf_writer *writer, smf_playback *request)
{
    if (!writer || !request)
        return nullptr;
    smf_player *player = smf::player_create(writer, request);
    if (!player)
        return nullptr;
    // The player is freed if its thread cannot start.
    if (!smf::player_run(player)) {
        delete player;
        return nullptr;
    }
    return player;
}

int smf_player_wait(smf_player *player)
{
    if (!player)
        return SMF_PLAY_NO_SONG;
    std::unique_lock<std::mutex> hold(player->lock);
    // The predicate guards against spurious wakeups; this blocks until mark_ended.
    player->ended_changed.wait(hold, [player] { return player->ended; });
    return player->ending;
}

int smf_player_ended(smf_player *player, int *ending)
{
    if (!player)
        return 0;
    std::lock_guard<std::mutex> hold(player->lock);
    // ending is written only once the playback has ended and only through a non-null pointer.
    if (player->ended && ending)
        *ending = player->ending;
    return player->ended ? 1 : 0;
}

void smf_player_stop(smf_player *player)
{
    if (!player)
        return;
    smf_playback_stop(player->request);
    // Without wake, a paused thread could sleep up to a second before noticing the stop.
    player->wake.raise();
}

void smf_player_free(smf_player *player)
{
    if (!player)
        return;
    // Destroying a joinable std::thread would call std::terminate, so it is stopped (if still
    // running) and joined first.
    if (player->thread.joinable()) {
        if (!smf_player_ended(player, nullptr))
            smf_player_stop(player);
        player->thread.join();
    }
    delete player;
}

int smf_player_pause(smf_player *player)
{
    return smf::ask(player, [](smf_player &p) { p.pause = true; });
}

int smf_player_resume(smf_player *player)
{
    return smf::ask(player, [](smf_player &p) { p.pause = false; });
}

int smf_player_paused(smf_player *player)
{
    if (!player)
        return 0;
    std::lock_guard<std::mutex> hold(player->lock);
    return player->pause && !player->ended ? 1 : 0;
}

int smf_player_seek(smf_player *player, double seconds)
{
    // Only NaN is rejected; other values go to seek_units when the seek is taken.
    if (player && std::isnan(seconds))
        return SMF_CONTROL_OUT_OF_RANGE;
    return smf::ask(player, [seconds](smf_player &p) {
        p.seek = true;
        p.seek_to = seconds;
    });
}

int smf_player_set_tempo(smf_player *player, double scale)
{
    // The negated test rejects NaN as well, and both bounds are inclusive.
    if (player && !(scale >= 0.25 && scale <= 4.0))
        return SMF_CONTROL_OUT_OF_RANGE;
    return smf::ask(player, [scale](smf_player &p) { p.scale = smf::scale_of(scale); });
}

int smf_player_set_transpose(smf_player *player, int semitones)
{
    if (player && (semitones < -24 || semitones > 24))
        return SMF_CONTROL_OUT_OF_RANGE;
    return smf::ask(player, [semitones](smf_player &p) { p.transpose = semitones; });
}

int smf_player_set_channel_mask(smf_player *player, unsigned mask)
{
    // Bits above the sixteen channels are dropped.
    return smf::ask(player, [mask](smf_player &p) { p.channel_mask = static_cast<uint16_t>(mask & 0xFFFF); });
}

int smf_player_set_section(smf_player *player, const smf_section *section)
{
    smf_section none;
    smf_section_init(&none);
    // A null section means no section at all.
    const smf_section wanted = section ? *section : none;
    if (player && !smf::section_valid(wanted))
        return SMF_CONTROL_OUT_OF_RANGE;
    return smf::ask(player, [wanted](smf_player &p) {
        p.section_asked = true;
        p.section = wanted;
    });
}

smf_player *smf_player_start_with(const smf_writer *writer, smf_playback *request, const smf_practice *practice)
{
    if (!writer || !request)
        return nullptr;
    smf_practice chosen;
    smf_practice_init(&chosen);
    if (practice)
        chosen = *practice;
    // An invalid practice is refused before anything is allocated.
    if (!smf::practice_valid(chosen))
        return nullptr;
    smf_player *player = smf::player_create(writer, request);
    if (!player)
        return nullptr;
    smf::practice_begin(player, chosen);
    if (!smf::player_run(player)) {
        delete player;
        return nullptr;
    }
    return player;
}

double smf_player_tempo(smf_player *player)
{
    if (!player)
        return 1.0;
    std::lock_guard<std::mutex> hold(player->lock);
    // This is the requested scale, which the playing thread may not have taken up yet.
    return static_cast<double>(player->scale) / smf::scale_one;
}

double smf_player_position(smf_player *player)
{
    if (!player)
        return 0.0;
    smf::position_view view;
    {
        std::lock_guard<std::mutex> hold(player->lock);
        view = player->view;
    }
    int64_t at = view.floor;
    if (view.timing) {
        int64_t running = smf::song_at(view.line, view.timing->now_ms());
        // The view is copied under the lock and the clock is read outside it. The result is
        // clamped between floor and ceiling and then converted to seconds.
        at = running < view.floor ? view.floor : running > view.ceiling ? view.ceiling : running;
    }
    return static_cast<double>(at) / smf::units_per_second;
}
