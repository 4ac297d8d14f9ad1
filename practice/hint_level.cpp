#include "practice/hint_level.h"

#include <array>

namespace {

// The strongest level for each random factor 0..8, from whole computer matches
// between every pair of levels.
constexpr std::array<int, 9> kStrongestLevel = {4, 4, 4, 4, 4, 4, 4, 4, 4};

}  // namespace

int hintLevel(int rndfactor) {
  if (rndfactor < 0) rndfactor = 0;
  if (rndfactor > 8) rndfactor = 8;
  return kStrongestLevel[static_cast<std::size_t>(rndfactor)];
}
