// What the literal and the fast trial share: how a candidate is fired and
// where play ends.
#pragma once

#include <cstdint>

#include "disk/Unit2_WC.h"

// The candidate shot, as the shot operation fires it but without the random
// deviation and without the cap on the length.
inline void fireCandidate(TShar& shot, std::int32_t X, std::int32_t Y) {
  const Polar p = topolar(shot.x - X, shot.y - Y);
  shot.speed = p.length;
  shot.angle = p.angle;
  shot.speed = shot.speed / 10.0;
}

inline bool inPlay(const TShar& d) { return d.within(kBoardLow, kBoardHigh, kBoardLow, kBoardHigh); }
