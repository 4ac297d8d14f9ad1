// Picking a disk, showing the drag, and the shot operation.
#include <cmath>

#include "engine/deviation.h"
#include "form/Unit1.h"

namespace {

constexpr long double kPickRadius = 10.0L;  // pixels; strictly nearer picks
constexpr long double kBarDivisor = 9.0L;   // drag pixels per bar step

}  // namespace

void TForm1::Image1MouseDown(int X, int Y) {
  if (practice.boardPressed(*this)) return;
  // Disks in motion, or a computer to move that is still thinking.
  if (Timer1.enabled() || thinking()) return;
  for (int i = 1; i <= kDisks; ++i) {
    if (sideOf(i) != turn) continue;
    if (shars[i]->distto(X, Y) < kPickRadius) {
      selected = i;
      return;
    }
  }
}

void TForm1::Image1MouseMove(int X, int Y) {
  if (selected == 0) return;
  ProgressBar1.setPosition(static_cast<int>(std::lrint(shars[selected]->distto(X, Y) / kBarDivisor)));
}

void TForm1::Image1MouseUp(int X, int Y) {
  ProgressBar1.setPosition(0);
  if (selected == 0) return;
  practice.shotFiring(*this);
  TShar& d = *shars[selected];
  const Polar shot = topolar(d.x - X, d.y - Y);
  d.angle = shot.angle;
  if (comp[turn] || !rndcomponly) {
    const int r = Random(deviationValues(shot.length));
    d.angle = deviatedAngle(d.angle, shot.length, r, rndfactor);
  }
  d.speed = shotSpeed(shot.length);
  shotlost[0] = shotlost[1] = 0;
  shotSteps = 0;
  Timer1.setEnabled(true);
  practice.shotFired(*this, selected);
  selected = 0;
}
