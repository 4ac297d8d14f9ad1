// The computer's levels as a player meets them: a short name for each, and
// their order of strength as the measured ladder found it at the random
// factors it was played at. Every front end lists and names the levels from
// here.
#pragma once

#include <optional>
#include <span>
#include <string>

// The level's short name ("Master" for level 5).
const char* levelName(int level);

// Every level, strongest first, at the measured random factor nearest
// `rndfactor` (0, 2, 4 or 8; halfway between two, the larger).
std::span<const int> levelsByStrength(int rndfactor);

// The level's place in that order: 1 for the strongest.
int strengthPlace(int level, int rndfactor);

// The level just above `level` in that order; nothing above the strongest.
std::optional<int> nextLevelUp(int level, int rndfactor);
