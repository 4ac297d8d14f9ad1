// A position: what a shot or a computer turn depends on, apart from the options.
#pragma once

#include <array>
#include <cstdint>

#include "engine/trial.h"

struct DiskState {
  Real x = 0.0;
  Real y = 0.0;
  Real speed = 0.0;
  Real angle = 0.0;
  bool alive = false;
  bool operator==(const DiskState&) const = default;
};

struct Position {
  std::uint8_t turn = 0;              // the side to move
  std::int32_t shotlost[2] = {0, 0};  // what each side lost in the shot that has just ended
  std::array<DiskState, 17> disks{};  // 1..16 like the disk table; [0] is unused
  bool operator==(const Position&) const = default;
};

// The disks of a position, as a trial takes them.
DiskSet disksOf(const Position& position);
