// One-position analyses: a trial and a computer's choice from the engine, a
// shot played to rest by the game's own rules, without a window and without
// touching any file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/engine.h"
#include "match/match.h"

// A match started as the game starts one, by default with the game's default
// options. Seeds its generator from the replay sequence of `seed`, beginning at
// its seed number `replayIndex`; from the clock without a seed.
std::unique_ptr<Match> startToolMatch(std::optional<std::uint64_t> seed = std::nullopt, std::uint64_t replayIndex = 0,
                                      const MatchOptions& options = {});

// The trial score of shooting disk n (1..16) from release point (X, Y).
std::int32_t trialScoreAt(const Position& position, std::int32_t n, std::int32_t X, std::int32_t Y);

// The shot a computer of `level` fires for the side to move, from a
// generator seeded with `seed` (or the clock), level 5 playing for the
// deviation `rules` give. Throws InputError when a side has no disk on the
// board, since no level has a shot then.
ShotChoice computerShot(const Position& position, int level, std::optional<std::uint64_t> seed,
                        const ShotRules& rules = {});

struct ShotRequest {
  std::int32_t disk = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct Simulation {
  Position rest;  // the disks when everything rests; `turn` has passed to the other side
  std::int32_t lost[2] = {0, 0};
  long ticks = 0;  // ticks in which the disks moved
};

// Fires `shot` through the shot operation (or nothing) with random factor
// `rnd` (0..8) and runs the tick until every disk rests.
Simulation simulate(const Position& position, std::optional<ShotRequest> shot, int rnd,
                    std::optional<std::uint64_t> seed);

// Every side on the board: the check the computer players need.
void requireBothSides(const Position& position);
