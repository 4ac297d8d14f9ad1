// Which method plays which level, and level 0, the random shooter.
#include <cmath>

#include "engine/shot_search.h"

bool choosesByPositionAlone(int level) { return level == -4 || level == -2 || level == -1 || level == 4 || level == 5; }

ShotChoice chooseShot(const Position& position, int level, Generator& random, const SearchOptions& options) {
  switch (level) {
    case -4:
    case -3:
      return gridSearch(position, level, random, options);
    case -2:
      return nearestFan(position, options);
    case -1:
      return nearestAim(position, options);
    case 0:
      return randomShot(position, random);
    case 5:
      return masterShot(position, options);
    case 1:
    case 2:
    case 3:
    case 4:
      return angleSweep(position, level, random, options);
    default:
      return pupilShot(position, level, random, options);
  }
}
ShotChoice randomShot(const Position& position, Generator& random) {
  // A random own disk shot straight at a random opponent disk.
  const int own = 8 * position.turn;
  const int other = 8 * (1 - position.turn);
  ShotChoice choice;
  do {
    choice.disk = own + random.Random(8) + 1;
  } while (!position.disks[choice.disk].alive);
  int target = 0;
  do {
    target = other + random.Random(8) + 1;
  } while (!position.disks[target].alive);
  const DiskState& s = position.disks[choice.disk];
  const DiskState& t = position.disks[target];
  // The release point lies beyond the own disk, a fifth of the distance between the two.
  choice.x = static_cast<int>(std::lrint(s.x - (t.x - s.x) / 5.0));
  choice.y = static_cast<int>(std::lrint(s.y - (t.y - s.y) / 5.0));
  return choice;
}
