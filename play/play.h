// The player's side of a game, as every front end (the window, the page, the
// tool) plays it: what a player may do now and is told, and a network game's
// joining and rejoining. No Qt, no sockets, no clock of its own: a front end
// hands it the time and carries its frames.
#pragma once

#include "play/commands.h"
#include "play/match_setup.h"
#include "play/network_player.h"
#include "play/rejoining.h"
