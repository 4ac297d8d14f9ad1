// The fast trial: the same passes as the literal one and the same score, bit
// for bit, with the work whose outcome is already known skipped.
//
// Why it is exact:
// - a disk at rest whose place has been checked does nothing in a pass: it
//   cannot leave the board, a disk at rest never starts a contact, and it makes
//   no step;
// - a disk more than 20 px away on either axis cannot be touched, which needs
//   no square root;
// - a direction's cosine and sine are kept until a contact changes it, and are
//   the very values the literal step computes;
// - until the next contact every moving disk slides along a straight line with
//   known step lengths, so the passes before its path comes within reach of
//   another disk need no contact tests, and when no path comes within reach of
//   another, where each disk stops and whether it leaves the board follow in
//   closed form;
// - the look ahead works in double precision on rounded copies of the disks'
//   places, speeds and directions, and takes an answer only where it holds by
//   more than a margin of 1e-6 px: far wider than that rounding and than the
//   drift of thousands of exact steps from their closed form. That holds near
//   the board, where every disk that can touch another lies: a disk off the
//   board leaves at its first check, before any contact test, and a slide is
//   worked out only below 600 px a step (one that ends within 20,000 steps).
//   Whenever an answer lies within the margin of a limit, the passes are
//   stepped out exactly, as the literal trial steps them.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/slide.h"
#include "engine/trial.h"
#include "engine/trial_rules.h"

namespace {

using namespace fast_trial;

class FastTrial {
 public:
  // Play stops after `mostTestedPasses` passes that test for contact, with
  // whatever still moves left moving.
  FastTrial(DiskSet& disks, int mostTestedPasses) : d_(disks), mostTested_(mostTestedPasses) {
    for (int i = 1; i <= 16; ++i) {
      unchecked_[i] = disks[i].alive;
      moved_[i] = true;
      cachedAngle_[i] = std::numeric_limits<Real>::quiet_NaN();
    }
  }

  void run() {
    // Exact passes to run before the next look ahead; it grows while looks
    // ahead keep failing, as in a jam where disks touch in every pass.
    int exactPasses = 1;
    while (played < kMostStepsOfAShot) {
      survey();
      bool finished = false;
      // Passes in which no contact can happen need no contact tests.
      const int free = std::min(lookAhead(played, finished), kMostStepsOfAShot - played);
      if (finished) return;
      if (free == 0) {
        for (int k = 0; k < exactPasses && played < kMostStepsOfAShot; ++k) {
          if (tested == mostTested_) return;
          ++played;
          ++tested;
          if (runPass()) return;
        }
        exactPasses = std::min(2 * exactPasses, kMostExactPasses);
      } else {
        exactPasses = 1;
        played += free;
        if (runFreePasses(free)) return;
      }
    }
  }

  int played = 0;  // passes played, or passed over once their outcome was known
  int tested = 0;  // passes whose moving disks were tested for contact: the costly ones
  std::int32_t lost[2] = {0, 0};

 private:
  static constexpr int kMostExactPasses = 8;

  // Sorts the disks in play into moving and resting ones, with the moving
  // ones' slides.
  void survey() {
    moverCount_ = restingCount_ = 0;
    restingUnchecked_ = false;
    for (int i = 1; i <= 16; ++i) {
      const TShar& a = d_[i];
      if (!a.alive) continue;
      if (moved_[i]) {
        x_[i] = static_cast<double>(a.x);
        y_[i] = static_cast<double>(a.y);
        moved_[i] = false;
      }
      if (a.speed > 0.0) {
        speed_[i] = static_cast<double>(a.speed);
        // Looking ahead needs the direction only to well within the margins,
        // so a fresh one is taken in double precision: the exact cosine and
        // sine cost a slow range reduction, and a disk whose slide is
        // finished in closed form never needs them.
        if (a.angle == cachedAngle_[i]) {
          slides_[moverCount_] =
              Slide(x_[i], y_[i], speed_[i], static_cast<double>(cos_[i]), static_cast<double>(sin_[i]));
        } else {
          const double angle = static_cast<double>(a.angle);
          slides_[moverCount_] = Slide(x_[i], y_[i], speed_[i], std::cos(angle), std::sin(angle));
        }
        movers_[moverCount_++] = i;
      } else {
        resting_[restingCount_++] = i;
        // A resting disk on the board passes its check without a trace.
        if (unchecked_[i] && inPlay(a)) unchecked_[i] = false;
        restingUnchecked_ = restingUnchecked_ || unchecked_[i];
      }
    }
  }

  // Passes in which no two disks can touch: only the disks that move, or have
  // just stopped, are visited, and none is tested for contact.
  bool runFreePasses(int passes) {
    if (moverCount_ == 1 && !restingUnchecked_ && staysOnBoard(0, passes)) return slideAlone(movers_[0], passes);
    int visit[16];
    int count = 0;
    for (int i = 1; i <= 16; ++i) {
      if (d_[i].alive && (d_[i].speed > 0.0 || unchecked_[i])) visit[count++] = i;
    }
    for (int pass = 0; pass < passes; ++pass) {
      bool allrest = true;
      for (int k = 0; k < count; ++k) {
        const int i = visit[k];
        TShar& a = d_[i];
        if (!a.alive || !(unchecked_[i] || a.speed > 0.0)) continue;
        if (a.fellquiet(kBoardLow, kBoardHigh, kBoardLow, kBoardHigh)) {
          ++lost[sideOfDisk(i)];
          continue;
        }
        unchecked_[i] = false;
        if (a.speed > 0.0) {
          step(i);
          if (a.speed > 0.0) allrest = false;
        }
      }
      if (allrest) return true;
    }
    return false;
  }

  // Whether the m-th moving disk surely stays on the board through its next
  // `passes` places: its slide is straight and the board convex.
  bool staysOnBoard(int m, int passes) const {
    const Slide& slide = slides_[m];
    if (!slide.known()) return false;
    const double last = std::min(passes, slide.stepCount);
    return sideOfLimits(slide.xAfter(0), slide.yAfter(0)) == Side::kInside &&
           sideOfLimits(slide.xAfter(last), slide.yAfter(last)) == Side::kInside;
  }

  // The free passes of a lone moving disk that stays on the board: its steps
  // alone. True when it has come to rest.
  bool slideAlone(int i, int passes) {
    TShar& a = d_[i];
    keepDirection(i);
    const Real cosine = cos_[i], sine = sin_[i];
    unchecked_[i] = moved_[i] = true;
    for (int pass = 0; pass < passes; ++pass) {
      a.movequiet(cosine, sine);
      if (!(a.speed > 0.0)) return true;
    }
    return false;
  }

  // One pass, as the literal one. True when everything has come to rest.
  bool runPass() {
    bool allrest = true;
    for (int i = 1; i <= 16; ++i) {
      TShar& a = d_[i];
      if (!a.alive || !(a.speed > 0.0 || unchecked_[i])) continue;
      if (a.fellquiet(kBoardLow, kBoardHigh, kBoardLow, kBoardHigh)) {
        ++lost[sideOfDisk(i)];
        continue;
      }
      unchecked_[i] = false;
      bool touching = false;
      if (a.speed > 0.0) {
        for (int j = 1; j <= 16; ++j) {
          if (j == i || farApart(a, d_[j])) continue;
          if (a.hitquiet(d_[j])) touching = true;
        }
      }
      if (touching) {
        unchecked_[i] = moved_[i] = true;  // placed beside the other disk
      } else if (a.speed > 0.0) {
        step(i);
      }
      if (a.speed > 0.0) allrest = false;
    }
    return allrest;
  }

  // How many passes from now surely bring no two disks within contact
  // distance. A resting disk stays put while nothing touches, so a moving disk
  // reaches it no sooner than its slide enters the resting disk's reach; two
  // moving disks whose slides keep apart never meet, and otherwise close in by
  // at most the sum of their speeds in a pass, since speeds only fall while
  // nothing touches.
  //
  // When every slide keeps clear of the others and of every resting disk
  // (each of which has been checked where it lies), nothing touches any more:
  // each disk's fate follows from its own slide, the losses are counted and
  // `finished` is set.
  int lookAhead(int pass, bool& finished) {
    bool free = moverCount_ > 0 && !restingUnchecked_;  // of every contact to come
    double passes = kMostStepsOfAShot;
    // Bounds the passes by how soon disks i and j can close in to contact.
    auto limit = [&](int i, int j, double closing) {
      // Only a pair nearer than what the current bound allows needs its square root.
      const double dx = x_[i] - x_[j], dy = y_[i] - y_[j];
      const double reach = kReach + closing * passes;
      if (dx * dx + dy * dy > reach * reach) return true;
      const double gap = std::sqrt(dx * dx + dy * dy) - kReach;
      if (!(gap > 0.0)) return false;
      passes = std::min(passes, gap / closing);
      return true;
    };
    for (int m = 0; m < moverCount_; ++m) {
      const int i = movers_[m];
      const Slide& slide = slides_[m];
      if (!slide.known()) {
        free = false;
        for (int k = 0; k < restingCount_; ++k) {
          if (!limit(i, resting_[k], speed_[i])) return 0;
        }
      } else {
        free = free && slide.fate != Slide::Fate::kUndecided && inPlay(d_[i]) &&
               pass + slide.stepCount + 2 < kMostStepsOfAShot;
        double nearest = Slide::kNever;  // the shortest slide before a resting disk's reach
        for (int k = 0; k < restingCount_ && nearest > 0.0; ++k) {
          const int j = resting_[k];
          nearest = std::min(nearest, slide.distanceBeforeReaching(x_[j], y_[j]));
        }
        if (!(nearest > 0.0)) return 0;
        free = free && nearest > slide.pathLength;
        if (nearest < Slide::kNever) passes = std::min(passes, slide.passesBefore(nearest));
        if (!free && passes < 1) return 0;
      }
      for (int k = m + 1; k < moverCount_; ++k) {
        if (slide.known() && slides_[k].known() && slide.keepsApartFrom(slides_[k])) continue;
        free = false;
        const int j = movers_[k];
        if (!limit(i, j, speed_[i] + speed_[j])) return 0;
      }
    }
    if (free) finished = countLosses();
    return static_cast<int>(passes);
  }

  // The losses of slides that nothing touches any more; false, counting
  // nothing, when they must be stepped out. The place after a disk's last
  // step is checked only while another disk still moves, so with several
  // moving disks a slide that stops just over the edge is stepped out.
  bool countLosses() {
    int lostNow[2] = {0, 0};
    for (int m = 0; m < moverCount_; ++m) {
      switch (slides_[m].fate) {
        case Slide::Fate::kLeaves:
          ++lostNow[sideOfDisk(movers_[m])];
          break;
        case Slide::Fate::kStays:
          break;
        case Slide::Fate::kStopsOverEdge:
          if (moverCount_ > 1) return false;
          break;
        case Slide::Fate::kUndecided:
          return false;
      }
    }
    lost[0] += lostNow[0];
    lost[1] += lostNow[1];
    return true;
  }

  static bool farApart(const TShar& a, const TShar& b) {
    return !b.alive || std::fabs(a.x - b.x) > kReach || std::fabs(a.y - b.y) > kReach;
  }

  void step(int i) {
    TShar& a = d_[i];
    keepDirection(i);
    a.movequiet(cos_[i], sin_[i]);
    unchecked_[i] = moved_[i] = true;
  }

  void keepDirection(int i) {
    const Real angle = d_[i].angle;
    if (angle == cachedAngle_[i]) return;
    cachedAngle_[i] = angle;
    cos_[i] = std::cos(angle);
    sin_[i] = std::sin(angle);
  }

  DiskSet& d_;
  const int mostTested_;
  // Set up for every trial, so only what is read before it is written is
  // initialised.
  bool unchecked_[17];    // the place has changed since the last board-edge test
  bool moved_[17];        // the place has changed since survey() last rounded it
  Real cachedAngle_[17];  // the angle whose cosine and sine are kept
  Real cos_[17];
  Real sin_[17];
  // Filled by survey(): the disks in play, moving and resting, the moving
  // ones' slides and speeds, and every place, rounded.
  int movers_[16], resting_[16];
  int moverCount_ = 0, restingCount_ = 0;
  bool restingUnchecked_ = false;
  Slide slides_[16];
  double x_[17], y_[17], speed_[17];
};

}  // namespace

std::int32_t playTrial(DiskSet& disks, std::uint8_t turn, std::int32_t n, std::int32_t X, std::int32_t Y) {
  fireCandidate(disks[n], X, Y);
  FastTrial trial(disks, kMostStepsOfAShot);
  trial.run();
  return trial.lost[1 - turn] - trial.lost[turn];
}

ShotLosses playShot(DiskSet& disks, std::int32_t n, Real speed, Real angle, int mostTestedPasses) {
  disks[n].speed = speed;
  disks[n].angle = angle;
  FastTrial trial(disks, mostTestedPasses);
  trial.run();
  return {{trial.lost[0], trial.lost[1]}, trial.tested};
}
