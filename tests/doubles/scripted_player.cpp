/*
 * Creates player handles with smf::player_create; the practice variant also hands its values to
 * smf::practice_begin before returning the handle.
 */
#include "scripted_player.h"

#include "control.h"

smf_player *scripted_player(const smf_writer *writer, smf_playback *request)
{
    return smf::player_create(writer, request);
}

smf_player *scripted_player_with(const smf_writer *writer, smf_playback *request, const smf_practice &practice)
{
    smf_player *player = smf::player_create(writer, request);
    // A failed create returns null unchanged, with no practice begun.
    if (player)
        smf::practice_begin(player, practice);
    return player;
}
