// A position: what a shot or a computer turn depends on, apart from the options.
#pragma once

#include <array>
#include <cstdint>

class TForm1;

struct DiskState {
  long double x = 0.0L;
  long double y = 0.0L;
  long double speed = 0.0L;
  long double angle = 0.0L;
  bool alive = false;
};

struct Position {
  std::uint8_t turn = 0;
  std::int32_t shotlost[2] = {0, 0};
  std::array<DiskState, 17> disks{};  // 1..16 like the disk table; [0] is unused
};

// Puts the position on the form's disks and match state; the board picture is not redrawn.
void applyPosition(TForm1& form, const Position& position);
Position capturePosition(const TForm1& form);
