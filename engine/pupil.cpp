// Levels 6 to 15, the master's pupils: the master's sweep with fewer
// directions and no look at the reply, and an aim that errs by an angle drawn
// from the game's generator. The error sets each pupil's strength, so the
// pupils stand in measured steps between the other levels, also where no
// random factor bends a shot.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/master.h"

namespace {

constexpr int kFirstPupil = 6;
constexpr int kErrorSteps = 64;  // the aim error's values either side of a true aim
constexpr int kFactors = 9;      // random factors 0..8

// The widest error of each pupil's aim, in degrees, at random factors 0..8,
// level 6 first: measured at 0, 2, 4 and 8 so that each pupil wins about
// three matches in four against the level below it. Levels 6 to 14 stand
// weakest first; level 15 fills the widest step the others left at each
// factor. A random factor makes every shot less sure, so there the same step
// takes a wider error.
constexpr std::array<std::array<Real, kFactors>, kHighestLevel - kFirstPupil + 1> kSpreadDegrees{{
    {19.0L, 24.5L, 30.0L, 35.5L, 41.0L, 45.75L, 50.5L, 55.25L, 60.0L},
    {14.0L, 19.75L, 25.5L, 27.75L, 30.0L, 31.5L, 33.0L, 34.5L, 36.0L},
    {10.5L, 15.75L, 21.0L, 22.5L, 24.0L, 22.375L, 20.75L, 19.125L, 17.5L},
    {7.75L, 12.625L, 17.5L, 13.25L, 9.0L, 9.875L, 10.75L, 11.625L, 12.5L},
    {5.6L, 9.8L, 14.0L, 10.5L, 7.0L, 7.5L, 8.0L, 8.5L, 9.0L},
    {3.0L, 4.0L, 5.0L, 5.125L, 5.25L, 5.4375L, 5.625L, 5.8125L, 6.0L},
    {2.0L, 2.7L, 3.4L, 3.25L, 3.125L, 3.0L, 2.8125L, 2.625L, 2.5L},
    {1.05L, 1.675L, 2.3L, 2.0625L, 1.875L, 1.78125L, 1.6875L, 1.59375L, 1.5L},
    {0.5L, 0.85L, 1.2L, 1.125L, 1.0L, 0.975L, 0.95L, 0.925L, 0.9L},
    {0.6L, 2.35L, 4.1L, 4.1L, 4.1L, 6.825L, 9.55L, 12.275L, 15.0L},
}};

// The widest error of `level`'s aim, in radians.
Real spreadOf(int level, int factor) {
  const std::size_t pupil = static_cast<std::size_t>(level - kFirstPupil);
  return kSpreadDegrees[pupil][static_cast<std::size_t>(std::clamp(factor, 0, kFactors - 1))] *
         std::numbers::pi_v<Real> / 180.0L;
}

// The master's sweep in 240 directions: its six drag lengths where shots are
// bent, three where they are not. Without a random factor the two strongest
// pupils sweep as the master does, in 720 directions: in 240 even an error of
// half a degree left a pupil below the plain sweep of levels 1 to 4.
constexpr int kFirstMasterSweep = 14;

MasterPlan pupilPlan(int level, int factor) {
  if (factor == 0 && level >= kFirstMasterSweep) return masterPlan(0);
  MasterPlan plan;
  plan.own = factor == 0 ? SweepPlan{{20.0, 40.0, 72.0}, 240} : SweepPlan{{14.0, 20.0, 30.0, 40.0, 54.0, 72.0}, 240};
  return plan;
}

}  // namespace

ShotChoice pupilShot(const Position& position, int level, Generator& random, const SearchOptions& options) {
  const int factor = options.rules.factorFor(position.turn);
  ShotChoice choice = masterShot(position, options, pupilPlan(level, factor));
  // One draw a shot, whatever the search found: a stopped search fires nothing.
  const int error = random.Random(2 * kErrorSteps + 1) - kErrorSteps;
  if (choice.disk == 0) return choice;
  const DiskState& s = position.disks[choice.disk];
  const Polar shot = topolar(s.x - choice.x, s.y - choice.y);
  const Delta d = todelta(shot.length, shot.angle + spreadOf(level, factor) * error / kErrorSteps);
  choice.x = static_cast<int>(std::lrint(s.x - d.dx));
  choice.y = static_cast<int>(std::lrint(s.y - d.dy));
  return choice;
}
