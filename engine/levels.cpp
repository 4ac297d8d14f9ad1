/*
 * Answers questions about the levels from two fixed tables, one of names by level number and one
 * of levels by strength. A random factor first picks a row of the strength table, and places and
 * the next level up are then read from that row.
 */
#include "engine/levels.h"

#include <algorithm>
#include <array>

#include "engine/shot_search.h"

namespace {

constexpr int kLevels = kHighestLevel - kLowestLevel + 1;

// Entry k names level kLowestLevel + k, so the order here must follow the level numbers.
constexpr std::array<const char*, kLevels> kNames{
    "Grid",   "Hasty grid", "Fan",     "Aimer",   "Random", "Rash",  "Hasty",  "Brisk", "Sweep",  "Master",
    "Novice", "Learner",    "Trainee", "Amateur", "Player", "Adept", "Expert", "Ace",   "Mentor", "Tutor"};

// The ladder's order, strongest first, at random factors 0, 2, 4 and 8: the
// fit of the measured matches in docs/levels.md.
constexpr std::array<int, 4> kMeasuredFactors{0, 2, 4, 8};
// Row k belongs to kMeasuredFactors[k].
constexpr std::array<std::array<int, kLevels>, 4> kByStrength{{
    {5, 14, 15, 3, 4, 2, 1, -3, -4, 13, -2, 12, 11, -1, 10, 9, 8, 7, 6, 0},
    {5, 14, 13, 12, 15, 11, -2, -3, -4, 4, 3, 2, -1, 1, 10, 9, 8, 7, 6, 0},
    {5, 14, 13, 12, 15, 11, 10, 9, -2, -4, -1, -3, 4, 1, 3, 2, 8, 7, 6, 0},
    {5, 14, 13, 12, 11, 10, 9, 15, 8, -1, -2, 4, -4, -3, 7, 3, 1, 2, 6, 0},
}};

int measuredIndex(int rndfactor) {
  int best = 0;
  for (int k = 1; k < static_cast<int>(kMeasuredFactors.size()); ++k) {
    // The <= lets a later factor win a tie: 3 is 1 away from both 2 and 4, and gives 4.
    if (std::abs(kMeasuredFactors[k] - rndfactor) <= std::abs(kMeasuredFactors[best] - rndfactor)) best = k;
  }
  return best;
}

}  // namespace

const char* levelName(int level) {
  if (level < kLowestLevel || level > kHighestLevel) return "";
  return kNames[static_cast<std::size_t>(level - kLowestLevel)];
}

std::span<const int> levelsByStrength(int rndfactor) {
  return kByStrength[static_cast<std::size_t>(measuredIndex(rndfactor))];
}

int strengthPlace(int level, int rndfactor) {
  const std::span<const int> order = levelsByStrength(rndfactor);
  // A level missing from the row gets kLevels + 1, which nextLevelUp turns away.
  return static_cast<int>(std::find(order.begin(), order.end(), level) - order.begin()) + 1;
}

std::optional<int> nextLevelUp(int level, int rndfactor) {
  const int place = strengthPlace(level, rndfactor);
  if (place <= 1 || place > kLevels) return std::nullopt;
  // Places count from 1, so the level above place 2 is at index 0.
  return levelsByStrength(rndfactor)[static_cast<std::size_t>(place - 2)];
}
