/*
 * Builds matches and searches for a single position and hands back plain values. A simulation
 * starts a match, puts the position into it, attaches an observer and ticks until the observer has
 * caught the resting disks. The computer's choice needs no match: it goes to the search with a
 * generator of its own.
 */
#include "cli/analyses.h"

#include "positions/position_json.h"

std::unique_ptr<Match> startToolMatch(std::optional<std::uint64_t> seed, std::uint64_t replayIndex,
                                      const MatchOptions& options) {
  auto match = std::make_unique<Match>();
  // Must come before randomize(), which then takes its seed from this sequence instead of the
  // clock.
  if (seed) match->generator().replayFrom(*seed, replayIndex);
  match->generator().randomize();
  match->start(options);
  return match;
}

std::int32_t trialScoreAt(const Position& position, std::int32_t n, std::int32_t X, std::int32_t Y) {
  return trialScore(disksOf(position), position.turn, {n, X, Y});
}

void requireBothSides(const Position& position) {
  for (int side = 0; side < 2; ++side) {
    bool onBoard = false;
    // Side 0 owns disks 1..8 and side 1 owns 9..16; index 0 is no disk.
    for (int i = 8 * side + 1; i <= 8 * side + 8; ++i) onBoard = onBoard || position.disks[i].alive;
    if (!onBoard) throw InputError("side " + std::to_string(side) + " has no disk on the board");
  }
}

ShotChoice computerShot(const Position& position, int level, std::optional<std::uint64_t> seed,
                        const ShotRules& rules) {
  requireBothSides(position);
  Generator random;
  if (seed) {
    random.seed(*seed);
  } else {
    random.randomize();
  }
  SearchOptions options;
  options.rules = rules;
  return chooseShot(position, level, random, options);
}

namespace {

// Takes the position the moment every disk rests, before the battle rules run,
// which may set up a new battle.
class RestTaker : public MatchObserver {
 public:
  explicit RestTaker(const Match& match) : match_(match) {}
  void shotEnded() override {
    const MatchState& s = match_.state();
    rest.emplace();
    rest->rest = match_.position();
    rest->lost[0] = s.shotlost[0];
    rest->lost[1] = s.shotlost[1];
    rest->ticks = s.shotSteps;
  }
  std::optional<Simulation> rest;

 private:
  const Match& match_;
};

}  // namespace

Simulation simulate(const Position& position, std::optional<ShotRequest> shot, int rnd,
                    std::optional<std::uint64_t> seed) {
  MatchOptions options;
  options.rndfactor = rnd;
  const auto match = startToolMatch(std::nullopt, 0, options);
  match->setPosition(position);
  RestTaker taker(*match);
  match->setObserver(&taker);
  // Seeded after the start-up, so the shot's random numbers do not depend on what starting the
  // match drew.
  if (seed) match->generator().seed(*seed);
  if (shot) {
    match->shoot(shot->disk, shot->x, shot->y);
  } else {
    match->startMotion();
  }
  // The dereference below needs shotEnded() to have run by the time tick() returns true.
  while (!match->tick()) {
  }
  Simulation result = *taker.rest;
  // The position was taken before the turn passed, so it is flipped here: 0 becomes 1 and 1
  // becomes 0.
  result.rest.turn = static_cast<std::uint8_t>(1 - result.rest.turn);
  result.rest.shotlost[0] = result.lost[0];
  result.rest.shotlost[1] = result.lost[1];
  return result;
}
