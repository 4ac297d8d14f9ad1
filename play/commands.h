// What a player may do now, for every front end's menu and board: the
// commands that are enabled, and the shot a press may start and the bar
// shows while it is drawn back.
#pragma once

#include "disk/Unit2_WC.h"
#include "match/match.h"

namespace play {

// Where the player stands beside the match.
struct Situation {
  enum class Network { kNone, kHosting, kGuest } network = Network::kNone;
  bool thinking = false;      // the computer searches, or holds a shot it found
  bool hintSearched = false;  // a hint is being searched apart from the match
};

// The commands a player may give now; a front end shows each enabled or not.
struct Commands {
  bool newGame = false;     // a network game's match is the host's: it goes on
  bool takeBack = false;    // practice commands: only in a game of one's own,
  bool watchAgain = false;  //   while nothing moves and no computer thinks
  bool hint = false;
  bool hostNetwork = false;  // while hosting it shows the addresses and the code again
  bool joinNetwork = false;  // joining, or creating a game on a server
  bool leaveNetwork = false;
};

Commands enabledCommands(const Match& match, const Situation& situation);

// Whether a press on the board may pick a disk now: nothing moves, no computer
// is thinking, and in a network game it is this person's turn to shoot.
bool mayPickDisk(const Match& match, const Situation& situation, bool personMayShootHere);

// The bar while disk `disk` is drawn back to (X, Y): the drag's length in
// steps of kDragPerBarStep pixels, to the nearest step (ties to even).
inline constexpr Real kDragPerBarStep = 9.0L;
int dragBar(const TShar& disk, int X, int Y);

}  // namespace play
