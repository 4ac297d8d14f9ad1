/*
 * Copies place, speed, angle and alive flag for disks 1 to 16; entry 0 stays default-constructed.
 */
#include "engine/position.h"

DiskSet disksOf(const Position& position) {
  DiskSet disks;
  for (int i = 1; i <= 16; ++i) {
    const DiskState& s = position.disks[i];
    disks[i].x = s.x;
    disks[i].y = s.y;
    disks[i].speed = s.speed;
    disks[i].angle = s.angle;
    disks[i].alive = s.alive;
  }
  return disks;
}
