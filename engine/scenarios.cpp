/*
 * Builds fixed positions from pixel coordinates. The list is made once, on the first call to
 * scenarios(), and later calls return the same constant vector, which lasts until the program
 * ends. The opening is built by its own function, so it can also be had without the list.
 */
#include "engine/scenarios.h"

namespace {

// Disks not listed keep alive = false and so are out of play. The numbers index the array
// unchecked and must lie in 1..16; one given twice keeps its last state.
Position withDisks(std::uint8_t turn, std::initializer_list<std::pair<int, DiskState>> disks) {
  Position p;
  p.turn = turn;
  for (const auto& [i, d] : disks) p.disks[i] = d;
  return p;
}

DiskState at(Real x, Real y) { return {x, y, 0.0, 0.0, true}; }

}  // namespace

Position openingPosition() {
  Position p;
  p.turn = 1;
  // Disks k and 8 + k share a column: k = 1 gives x = 90, k = 8 gives x = 370.
  for (int k = 1; k <= 8; ++k) {
    p.disks[k] = at(40 * k + 50, 90);
    p.disks[8 + k] = at(40 * k + 50, 370);
  }
  return p;
}

const std::vector<Scenario>& scenarios() {
  static const std::vector<Scenario> all = [] {
    std::vector<Scenario> s;
    s.push_back({"opening", openingPosition()});
    s.push_back(
        {"few disks",
         withDisks(
             0, {{2, at(150, 200)}, {6, at(300, 120)}, {10, at(200, 300)}, {13, at(320, 330)}, {16, at(100, 360)}})});
    s.push_back({"cluster", withDisks(1, {{1, at(200, 200)},
                                          {2, at(223, 200)},
                                          {3, at(211, 221)},
                                          {4, at(246, 210)},
                                          {7, at(120, 130)},
                                          {9, at(190, 243)},
                                          {10, at(234, 231)},
                                          {11, at(257, 252)},
                                          {12, at(214, 265)},
                                          {15, at(330, 350)}})});
    s.push_back({"edge", withDisks(0, {{1, at(70, 200)},
                                       {3, at(390, 120)},
                                       {5, at(230, 70)},
                                       {8, at(300, 300)},
                                       {9, at(385, 385)},
                                       {11, at(70, 390)},
                                       {14, at(200, 392)},
                                       {16, at(392, 240)}})});
    // Disk 5 alone moves: 1.5 px at 2.0 radians is a step of about (-0.62, -1.36), as y falls by
    // the sine.
    Position moving = withDisks(1, {{2, at(130, 90)},
                                    {4, at(210, 130)},
                                    {5, {260, 180, 1.5, 2.0, true}},
                                    {8, at(370, 90)},
                                    {9, at(90, 330)},
                                    {12, at(210, 290)},
                                    {13, at(250, 370)},
                                    {15, at(330, 330)}});
    moving.shotlost[0] = 1;  // side 0 lost a disk in its own last shot
    s.push_back({"moving", moving});
    return s;
  }();
  return all;
}
