#include "computer/trial.h"
#include "window/Unit1.h"

std::int32_t TForm1::comptest(std::int32_t n, std::int32_t X, std::int32_t Y) const {
  // Fresh trial disks on the stack: nothing survives from one trial to the next.
  DiskSet trial;
  for (TShar& d : trial) d.canvas = d.backcanvas = const_cast<TCanvas*>(&Image3.Canvas);
  copyForTrial(shars, trial);
  return playTrial(trial, turn, n, X, Y);
}
