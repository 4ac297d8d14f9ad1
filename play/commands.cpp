/*
 * Decides from the match and the player's situation which commands and presses are allowed, and
 * measures a drag for the bar. Nothing here changes the match, so the answers hold only until
 * either input changes.
 */
#include "play/commands.h"

#include <cmath>

namespace play {

Commands enabledCommands(const Match& match, const Situation& situation) {
  const bool network = situation.network != Situation::Network::kNone;
  const bool practice = !network && !situation.thinking;
  Commands c;
  c.newGame = !network;
  c.takeBack = practice && match.canTakeBack();
  c.watchAgain = practice && match.canWatchAgain();
  c.hint = practice && !situation.hintSearched && match.canHint();
  // A host keeps this command during its own game, while a guest loses it.
  c.hostNetwork = !network || situation.network == Situation::Network::kHosting;
  c.joinNetwork = !network;
  c.leaveNetwork = network;
  return c;
}

bool mayPickDisk(const Match& match, const Situation& situation, bool personMayShootHere) {
  if (match.state().moving || situation.thinking) return false;
  return situation.network == Situation::Network::kNone || personMayShootHere;
}

// A drag of 40 pixels gives 40 / 9 = 4.44, so the bar shows 4.
int dragBar(const TShar& disk, int X, int Y) {
  return static_cast<int>(std::lrint(disk.distto(X, Y) / kDragPerBarStep));
}

}  // namespace play
