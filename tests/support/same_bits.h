// Disks and positions equal bit for bit.
#pragma once

#include "disk/Unit2_WC.h"
#include "engine/position.h"

// A disk out of play is compared in full as well: its place and speed must match too.
template <class Disk>
bool sameDisk(const Disk& a, const Disk& b) {
  return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.speed, b.speed) && sameBits(a.angle, b.angle) &&
         a.alive == b.alive;
}

// Disks count from 1, so what slot 0 holds makes no difference.
inline bool samePosition(const Position& a, const Position& b) {
  if (a.turn != b.turn || a.shotlost[0] != b.shotlost[0] || a.shotlost[1] != b.shotlost[1]) return false;
  for (int i = 1; i <= 16; ++i) {
    if (!sameDisk(a.disks[i], b.disks[i])) return false;
  }
  return true;
}
