#include "computer/trial.h"

std::int32_t playTrial(DiskSet& disks, std::uint8_t turn, std::int32_t n, std::int32_t X, std::int32_t Y) {
  std::int32_t lost[2] = {0, 0};
  // The candidate shot, as the shot operation fires it but without the random
  // deviation and without the cap on the length.
  TShar& shot = disks[n];
  const Polar p = topolar(shot.x - X, shot.y - Y);
  shot.speed = p.length;
  shot.angle = p.angle;
  shot.speed = shot.speed / 10.0L;
  bool allrest = false;
  for (int pass = 0; !allrest && pass < kMostStepsOfAShot; ++pass) {
    allrest = true;
    for (int i = 1; i <= 16; ++i) {
      TShar& d = disks[i];
      if (!d.alive) continue;
      if (d.fellquiet(kBoardLow, kBoardHigh, kBoardLow, kBoardHigh)) {
        ++lost[i <= 8 ? 0 : 1];
        continue;
      }
      bool touching = false;
      for (int j = 1; j <= 16; ++j) {
        if (j != i && d.hitquiet(disks[j])) touching = true;
      }
      if (!touching) d.movequiet();
      if (d.speed > 0.0L) allrest = false;
    }
  }
  return lost[1 - turn] - lost[turn];
}
