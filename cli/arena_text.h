// The arena as text: its progress bar on a terminal, and its results as a table.
#pragma once

#include <ostream>

#include "cli/arena.h"

// Draws a run's progress on one line of `out`, redrawn in place; `finish` ends the line.
class ProgressBar {
 public:
  explicit ProgressBar(std::ostream& out) : out_(out) {}
  void show(const ArenaProgress& progress);
  void finish();

 private:
  std::ostream& out_;
};

void printArena(std::ostream& out, const ArenaRun& run);
