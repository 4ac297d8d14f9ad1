// The silent trial of a candidate shot: the inner loop of the computer players.
// Plain C++ over the disks alone: it touches no surface and allocates nothing.
#pragma once

#include <array>
#include <cstdint>

#include "disk/Unit2_WC.h"

// Sixteen disks numbered 1..16 like the game's disk table; [0] is unused.
using DiskSet = std::array<TShar, 17>;

// Plays the shot of disk n from release point (X, Y) on `disks` to rest and
// returns the opponent's losses minus those of `turn`'s side. `disks` is the
// trial's own copy; the trial may stop moving its disks once the score is
// sure, so it is left in no particular state.
std::int32_t playTrial(DiskSet& disks, std::uint8_t turn, std::int32_t n, std::int32_t X, std::int32_t Y);

// The same, step by step as the game's tick does it: every disk in play is
// visited in every pass and tested against all fifteen others, and `disks` is
// left as the trial ends. The reference that the fast form must match bit for
// bit.
std::int32_t playTrialLiteral(DiskSet& disks, std::uint8_t turn, std::int32_t n, std::int32_t X, std::int32_t Y);

// The disks each side lost in a shot, and the passes in which it tested its
// moving disks for contact (the costly ones; a jam takes one every step).
struct ShotLosses {
  std::int32_t lost[2];
  int testedPasses;
};

// Plays a shot of disk n already given its `speed` (px per tick) and `angle`
// (radians), as the shot operation leaves it, to the end on `disks`, which
// are left in no particular state, as by playTrial. Play stops after
// `mostTestedPasses` passes that test for contact (or after the steps of a shot).
ShotLosses playShot(DiskSet& disks, std::int32_t n, Real speed, Real angle, int mostTestedPasses = kMostStepsOfAShot);
