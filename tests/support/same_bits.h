// Equality bit for bit: long doubles that compare equal may still differ in
// their bits (0 and -0), and only the same bits replay the same game.
#pragma once

#include <cstring>

#include "disk/Unit2_WC.h"
#include "engine/position.h"

// The 80 bits of the value; the padding of a long double is not compared.
inline bool sameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

template <class Disk>
bool sameDisk(const Disk& a, const Disk& b) {
  return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.speed, b.speed) && sameBits(a.angle, b.angle) &&
         a.alive == b.alive;
}

inline bool samePosition(const Position& a, const Position& b) {
  if (a.turn != b.turn || a.shotlost[0] != b.shotlost[0] || a.shotlost[1] != b.shotlost[1]) return false;
  for (int i = 1; i <= 16; ++i) {
    if (!sameDisk(a.disks[i], b.disks[i])) return false;
  }
  return true;
}
