#include "cli/analyses.h"

#include "cli/position_json.h"

std::unique_ptr<TForm1> startToolForm(std::optional<std::uint64_t> seed, std::uint64_t replayIndex) {
  auto form = std::make_unique<TForm1>();
  if (seed) form->generator.replayFrom(*seed, replayIndex);
  form->useFiles = false;
  form->FormCreate();
  // Battle set-up switched the timer on; a position starts with the disks as given.
  form->Timer1.setEnabled(false);
  return form;
}

std::int32_t trialScoreAt(const Position& position, std::int32_t n, std::int32_t X, std::int32_t Y) {
  return trialScore(disksOf(position), position.turn, {n, X, Y});
}

void requireBothSides(const Position& position) {
  for (int side = 0; side < 2; ++side) {
    bool onBoard = false;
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

Simulation simulate(const Position& position, std::optional<ShotRequest> shot, int rnd,
                    std::optional<std::uint64_t> seed) {
  const auto form = startToolForm();
  applyPosition(*form, position);
  form->rndfactor = rnd;
  form->rndcomponly = false;
  form->comp[0] = form->comp[1] = false;
  // The tick that finds every disk at rest stops the timer before the battle
  // rules run, which may set up a new battle: the position is taken right there.
  Simulation result;
  bool rested = false;
  form->Timer1.onEnabledChanged = [&](bool on) {
    if (on || rested) return;
    rested = true;
    result.rest = capturePosition(*form);
    result.lost[0] = form->shotlost[0];
    result.lost[1] = form->shotlost[1];
    result.ticks = form->shotSteps;
  };
  if (seed) form->generator.seed(*seed);
  if (shot) {
    form->selected = shot->disk;
    form->Image1MouseUp(shot->x, shot->y);
  } else {
    form->shotlost[0] = form->shotlost[1] = 0;
    form->shotSteps = 0;
    form->Timer1.setEnabled(true);
  }
  while (!rested) form->Timer1Timer();
  result.rest.turn = static_cast<std::uint8_t>(1 - result.rest.turn);
  result.rest.shotlost[0] = result.lost[0];
  result.rest.shotlost[1] = result.lost[1];
  return result;
}
