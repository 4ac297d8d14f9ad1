// The literal trial: every disk in play visited in every pass and tested
// against all fifteen others, as the game's tick does it.
#include "engine/trial.h"
#include "engine/trial_rules.h"

std::int32_t playTrialLiteral(DiskSet& disks, std::uint8_t turn, std::int32_t n, std::int32_t X, std::int32_t Y) {
  std::int32_t lost[2] = {0, 0};
  fireCandidate(disks[n], X, Y);
  bool allrest = false;
  for (int pass = 0; !allrest && pass < kMostStepsOfAShot; ++pass) {
    allrest = true;
    for (int i = 1; i <= 16; ++i) {
      TShar& d = disks[i];
      if (!d.alive) continue;
      if (d.fellquiet(kBoardLow, kBoardHigh, kBoardLow, kBoardHigh)) {
        ++lost[sideOfDisk(i)];
        continue;
      }
      bool touching = false;
      for (int j = 1; j <= 16; ++j) {
        if (j != i && d.hitquiet(disks[j])) touching = true;
      }
      if (!touching) d.movequiet();
      if (d.speed > 0.0) allrest = false;
    }
  }
  return lost[1 - turn] - lost[turn];
}
