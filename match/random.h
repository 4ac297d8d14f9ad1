// The one pseudo-random generator of the program.
#pragma once

#include <cstdint>

// A uniform integer from 0 to n - 1; 0 when n is 0 or below.
int Random(int n);

// Seeds the generator from the clock, or, after replayRandomize(), from the
// replay sequence, so that a whole run of matches can be played again.
void Randomize();

// Seeds the generator now.
void RandSeed(std::uint64_t seed);

// Makes every later Randomize() take its seed from a sequence started by `base`.
void replayRandomize(std::uint64_t base);

// Back to seeding from the clock.
void clockRandomize();

// How many numbers Random() has drawn since the program started.
std::uint64_t randomDrawCount();
