#include "scripted_player.h"

#include "control.h"

smf_player *scripted_player(const smf_writer *writer, smf_playback *request)
{
    return smf::player_create(writer, request);
}
