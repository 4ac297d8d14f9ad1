#include "computer/candidate_scores.h"
#include "form/Unit1.h"

std::int32_t TForm1::comptest(std::int32_t n, std::int32_t X, std::int32_t Y) const {
  if (onTrial) onTrial(n, X, Y);
  return trialScore(*this, n, X, Y);
}
