/*
 * Scores one shot on disks rebuilt from the form's captured position.
 */
#include "engine/candidate_scores.h"
#include "form/Unit1.h"
#include "match/position.h"

std::int32_t TForm1::comptest(std::int32_t n, std::int32_t X, std::int32_t Y) const {
  return trialScore(disksOf(capturePosition(*this)), turn, {n, X, Y});
}
