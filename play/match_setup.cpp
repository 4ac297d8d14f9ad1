/*
 * Builds the options a match starts from out of the player's settings.
 */
#include "play/match_setup.h"

namespace play {

MatchOptions localMatch(const Settings& options) {
  MatchOptions match;
  for (int side = 0; side < 2; ++side) {
    match.comp[side] = options.comp[side];
    match.skill[side] = static_cast<std::int8_t>(options.skill[side]);
  }
  match.rndfactor = options.rndfactor;
  match.rndcomponly = options.rndcomponly;
  match.randomFirstTurn = options.randomFirstTurn;
  return match;
}

MatchOptions networkMatch(const Settings& options, bool computer, int level) {
  // Starting from the local match carries over the random factor, its switch and who begins; both
  // seats are then overwritten, so the settings' own seats don't reach a network match.
  MatchOptions match = localMatch(options);
  match.comp[0] = computer;
  match.skill[0] = static_cast<std::int8_t>(level);
  match.comp[1] = false;
  match.skill[1] = 0;
  return match;
}

}  // namespace play
