#include "computer/trial.h"
#include "window/Unit1.h"

std::int32_t TForm1::comptest(std::int32_t n, std::int32_t X, std::int32_t Y) const {
  if (onTrial) onTrial(n, X, Y);
  // Fresh trial disks on the stack, with no surface: a trial never draws.
  DiskSet trial;
  copyForTrial(shars, trial);
  return literalTrials ? playTrialLiteral(trial, turn, n, X, Y) : playTrial(trial, turn, n, X, Y);
}
