#include "engine/candidate_scores.h"

#include <algorithm>
#include <memory>

#include "engine/trial_pool.h"

std::int32_t trialScore(const DiskSet& disks, std::uint8_t turn, const TrialCandidate& c, TrialForm form) {
  if (form == TrialForm::kLiteral) {
    // The reference makes its trial disks for this trial alone.
    const auto trial = std::make_unique<DiskSet>(disks);
    return playTrialLiteral(*trial, turn, c.n, c.X, c.Y);
  }
  // Scratch trial disks with no surface, kept by each thread and overwritten
  // with everything a trial reads: a trial never draws.
  thread_local DiskSet trial;
  trial = disks;
  return playTrial(trial, turn, c.n, c.X, c.Y);
}

namespace {

// The distinct candidates of a batch: a search may try one release point of a
// disk again (the grid search, for another target), and a trial on the same
// board always gives the same score.
class DistinctCandidates {
 public:
  // Fills `distinct` with the first appearance of every candidate and
  // `firstOf` with the place of each candidate's first appearance there.
  void sort(const std::vector<TrialCandidate>& candidates) {
    std::size_t size = 64;
    while (size < 2 * candidates.size()) size *= 2;
    slots_.assign(size, -1);
    distinct.clear();
    firstOf.clear();
    for (const TrialCandidate& c : candidates) {
      std::size_t slot = hash(c) & (size - 1);
      while (slots_[slot] >= 0 && !same(distinct[static_cast<std::size_t>(slots_[slot])], c)) {
        slot = (slot + 1) & (size - 1);
      }
      if (slots_[slot] < 0) {
        slots_[slot] = static_cast<std::int32_t>(distinct.size());
        distinct.push_back(c);
      }
      firstOf.push_back(slots_[slot]);
    }
  }

  std::vector<TrialCandidate> distinct;
  std::vector<std::int32_t> firstOf;

 private:
  static std::size_t hash(const TrialCandidate& c) {
    const auto key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.X)) << 32) ^
                     static_cast<std::uint32_t>(c.Y) ^ (static_cast<std::uint64_t>(c.n) << 20);
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 40);
  }
  static bool same(const TrialCandidate& a, const TrialCandidate& b) { return a.n == b.n && a.X == b.X && a.Y == b.Y; }

  std::vector<std::int32_t> slots_;
};

}  // namespace

void scoreCandidates(const DiskSet& disks, std::uint8_t turn, const std::vector<TrialCandidate>& candidates,
                     std::vector<std::int32_t>& scores, TrialForm form, bool allCores) {
  scores.resize(candidates.size());
  if (form == TrialForm::kLiteral) {
    for (std::size_t k = 0; k < candidates.size(); ++k) scores[k] = trialScore(disks, turn, candidates[k], form);
    return;
  }
  // Named through references: inside the work below, which also runs on the
  // pool's threads, a thread_local's own name would mean that thread's copy.
  thread_local DistinctCandidates ownBatch;
  thread_local std::vector<std::int32_t> ownScores;
  DistinctCandidates& batch = ownBatch;
  std::vector<std::int32_t>& distinctScores = ownScores;
  batch.sort(candidates);
  distinctScores.resize(batch.distinct.size());
  auto score = [&](int k) {
    distinctScores[static_cast<std::size_t>(k)] = trialScore(disks, turn, batch.distinct[static_cast<std::size_t>(k)]);
  };
  const int count = static_cast<int>(batch.distinct.size());
  if (allCores) {
    TrialPool::shared().forEach(count, score);
  } else {
    for (int k = 0; k < count; ++k) score(k);
  }
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    scores[k] = distinctScores[static_cast<std::size_t>(batch.firstOf[k])];
  }
}
