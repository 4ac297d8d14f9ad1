#include "computer/candidate_scores.h"

#include "computer/trial.h"
#include "computer/trial_pool.h"
#include "window/Unit1.h"

std::int32_t trialScore(const TForm1& form, std::int32_t n, std::int32_t X, std::int32_t Y) {
  // Scratch trial disks with no surface, kept by each thread and overwritten
  // with everything a trial reads: a trial never draws.
  thread_local DiskSet trial;
  copyForTrial(form.shars, trial);
  return form.literalTrials ? playTrialLiteral(trial, form.turn, n, X, Y) : playTrial(trial, form.turn, n, X, Y);
}

void scoreCandidates(const TForm1& form, const std::vector<TrialCandidate>& candidates,
                     std::vector<std::int32_t>& scores) {
  scores.resize(candidates.size());
  auto score = [&](int k) {
    const TrialCandidate& c = candidates[static_cast<std::size_t>(k)];
    scores[static_cast<std::size_t>(k)] = trialScore(form, c.n, c.X, c.Y);
  };
  const int count = static_cast<int>(candidates.size());
  if (form.literalTrials) {
    for (int k = 0; k < count; ++k) score(k);
  } else {
    TrialPool::shared().forEach(count, score);
  }
}
