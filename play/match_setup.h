// The match a player's options start, for every front end: a local match, and
// the match a player hosts or creates on a server, which their options rule.
#pragma once

#include "match/match.h"
#include "options/options.h"

namespace play {

// Both sides as the options have them: who plays each, at which level, the
// random factor, its switch and who begins.
MatchOptions localMatch(const Settings& options);

// The match a player hosts or creates: the options' random factor, its switch
// and who begins, this player's seat on side 0 (the computer at `level`, or a
// person), side 1 a person until the other player takes it with their own.
MatchOptions networkMatch(const Settings& options, bool computer, int level);

}  // namespace play
