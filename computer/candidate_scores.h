// Scores of many candidate shots of one turn at once, spread over the cores.
#pragma once

#include <cstdint>
#include <vector>

class TForm1;

// A shot of disk n released from (X, Y).
struct TrialCandidate {
  std::int32_t n, X, Y;
};

// The trial score of one candidate on `form`'s board, as comptest gives it.
std::int32_t trialScore(const TForm1& form, std::int32_t n, std::int32_t X, std::int32_t Y);

// scores[k] := trialScore of candidates[k] for every k. The trials are
// independent, so they run on all cores, and a candidate that comes again is
// scored once; the literal trials, the reference the fast ones are measured
// against, run one after another on the caller's thread.
void scoreCandidates(const TForm1& form, const std::vector<TrialCandidate>& candidates,
                     std::vector<std::int32_t>& scores);
