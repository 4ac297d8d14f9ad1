// Single shots from positions at rest, kept as text that every build reads to
// the last bit: the desktop's and the page's physics play the same list and
// their resting places are compared (scripts/web_agreement).
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "cli/analyses.h"

struct ListedShot {
  std::string origin;  // where the position comes from: a shared position's name, or "match M shot S"
  Position position;
  ShotRequest shot;
};

// Shots for every disk of the side to move in each shared position, eight
// directions at two strengths, then every shot the computer fired in `matches`
// seeded matches at random factor 0 with levels from -2 to 2.
std::vector<ListedShot> makeShotList(int matches, std::uint64_t seed);

// One shot a line; reals as hexadecimal floating-point text, which reads back
// exactly whatever the width of long double.
void writeShotList(std::ostream& out, const std::vector<ListedShot>& shots);
// Throws InputError naming the line at fault.
std::vector<ListedShot> readShotList(std::istream& in, const std::string& where);

// The shot played to rest, a line: the origin, the disks lost by each side,
// then for each disk 1..16 whether it is on the board and its place, exactly.
void writeRestingPlace(std::ostream& out, const ListedShot& shot, const Simulation& rest);
