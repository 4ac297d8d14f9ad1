// Scores of many candidate shots of one turn at once.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/trial.h"

// A shot of disk n released from (X, Y).
struct TrialCandidate {
  std::int32_t n, X, Y;
  bool operator==(const TrialCandidate&) const = default;
};

enum class TrialForm {
  kFast,     // the fast trial, spread over the cores
  kLiteral,  // the reference: fresh trial disks for every trial, one after another on the caller's thread
};

// The trial score of one candidate on `disks`, which stay untouched.
std::int32_t trialScore(const DiskSet& disks, std::uint8_t turn, const TrialCandidate& c,
                        TrialForm form = TrialForm::kFast);

// scores[k] := trialScore of candidates[k] for every k. The fast trials are
// independent, so with `allCores` they run on every core, and a candidate that
// comes again is scored once.
void scoreCandidates(const DiskSet& disks, std::uint8_t turn, const std::vector<TrialCandidate>& candidates,
                     std::vector<std::int32_t>& scores, TrialForm form, bool allCores);
