// The 5 ms tick: one step of every disk in play, and the end of a shot.
#include "form/Unit1.h"

bool TForm1::stepDisks() {
  bool allrest = true;
  for (int i = 1; i <= kDisks; ++i) {
    TShar& d = *shars[i];
    if (!d.alive) continue;
    // The edge test comes before the step: a disk that steps over the edge leaves in the next tick.
    if (d.fell(kBoardLow, kBoardHigh, kBoardLow, kBoardHigh)) {
      ++shotlost[sideOf(i)];
      continue;
    }
    bool contact = false;
    for (int j = 1; j <= kDisks; ++j) {
      if (j != i && d.hit(*shars[j])) contact = true;
    }
    // A disk placed by a contact makes no step of its own in this tick.
    if (!contact) d.move();
    if (d.speed > 0.0L) allrest = false;
  }
  return allrest;
}

void TForm1::Timer1Timer() {
  // A replay holds the game still and has the ticks to itself.
  if (practice.replaying()) {
    practice.replayTick(*this);
    return;
  }
  if (GroupBox1.visible || Pause1.checked) return;
  if (!stepDisks()) {
    if (++shotSteps < kMostStepsOfAShot) return;
    // A jam that never settles: the shot ends with its disks where they stand.
    for (int i = 1; i <= kDisks; ++i) shars[i]->speed = 0.0L;
  }
  Timer1.setEnabled(false);
  redraw();
  selectturn();
  showturn();
  if (endtest()) return;
  repaintWindow();
  if (comp[turn]) compturn();
}
