#include "practice/hint_level.h"

#include <array>

namespace {

// The strongest level for each random factor 0..8, from the ladder of whole
// computer matches between every pair of levels (ladder/, measured at random
// factors 0, 2 and 8; each level's Elo taken linearly in between). Without a
// random factor levels 1 to 4 play the same games; 4 is the one that never
// breaks off its search early.
constexpr std::array<int, 9> kStrongestLevel = {4, -3, -2, -2, -2, -2, -2, -1, -1};

}  // namespace

int hintLevel(int rndfactor) {
  if (rndfactor < 0) rndfactor = 0;
  if (rndfactor > 8) rndfactor = 8;
  return kStrongestLevel[static_cast<std::size_t>(rndfactor)];
}
