// The match as it stands between shots, board picture included: what taking a
// shot back puts back, and what a replay returns to.
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

#include "engine/position.h"
#include "engine/random.h"
#include "toolkit/canvas.h"
#include "toolkit/color.h"

class TForm1;

struct MatchSnapshot {
  Position position;                // the disks, `turn` and `shotlost`
  std::array<TColor, 17> colors{};  // 1..16 like the disk table; a replay may cross a battle set-up
  std::int32_t battlelost[2] = {0, 0};
  std::int32_t row[2] = {1, 8};
  Generator::State generator;
  int shotSteps = 0;
  TCanvas::Packed picture;  // Image1
};

MatchSnapshot takeSnapshot(const TForm1& form);
// Puts the match and the board picture back as they were, with everything at
// rest (the timer off) and no disk picked.
void restoreSnapshot(TForm1& form, const MatchSnapshot& snapshot);
