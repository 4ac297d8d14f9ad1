#include "computer/trial.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The candidate shot, as the shot operation fires it but without the random
// deviation and without the cap on the length.
void fireCandidate(TShar& shot, std::int32_t X, std::int32_t Y) {
  const Polar p = topolar(shot.x - X, shot.y - Y);
  shot.speed = p.length;
  shot.angle = p.angle;
  shot.speed = shot.speed / 10.0L;
}

int sideOf(int i) { return i <= 8 ? 0 : 1; }

bool inPlay(const TShar& d) { return kBoardLow <= d.x && d.x <= kBoardHigh && kBoardLow <= d.y && d.y <= kBoardHigh; }

}  // namespace

std::int32_t playTrialLiteral(DiskSet& disks, std::uint8_t turn, std::int32_t n, std::int32_t X, std::int32_t Y) {
  std::int32_t lost[2] = {0, 0};
  fireCandidate(disks[n], X, Y);
  bool allrest = false;
  for (int pass = 0; !allrest && pass < kMostStepsOfAShot; ++pass) {
    allrest = true;
    for (int i = 1; i <= 16; ++i) {
      TShar& d = disks[i];
      if (!d.alive) continue;
      if (d.fellquiet(kBoardLow, kBoardHigh, kBoardLow, kBoardHigh)) {
        ++lost[sideOf(i)];
        continue;
      }
      bool touching = false;
      for (int j = 1; j <= 16; ++j) {
        if (j != i && d.hitquiet(disks[j])) touching = true;
      }
      if (!touching) d.movequiet();
      if (d.speed > 0.0L) allrest = false;
    }
  }
  return lost[1 - turn] - lost[turn];
}

namespace {

// The fast trial takes the same passes as the literal one and gives the same
// score, but skips the work whose outcome is already known:
// - a disk at rest whose place has been checked does nothing in a pass: it
//   cannot leave the board, a disk at rest never starts a contact, and it makes
//   no step;
// - a disk more than 20 px away on either axis cannot be touched, which needs
//   no square root;
// - a direction's cosine and sine are kept until a contact changes it;
// - a lone moving disk slides along a straight line with known step lengths,
//   so whether it can meet another disk, where it stops and whether it leaves
//   the board follow in closed form; whenever that answer lies within a hair
//   of a limit the passes are stepped out exactly.
class FastTrial {
 public:
  explicit FastTrial(DiskSet& disks) : d_(disks) {
    for (int i = 1; i <= 16; ++i) {
      unchecked_[i] = disks[i].alive;
      cachedAngle_[i] = std::numeric_limits<long double>::quiet_NaN();
    }
  }

  void run() {
    int pass = 0;
    while (pass < kMostStepsOfAShot) {
      if (finishLoneMover(pass)) return;
      // Passes in which no contact can happen need no contact tests.
      const int free = std::min(contactFreePasses(), kMostStepsOfAShot - pass);
      if (free == 0) {
        if (runPass()) return;
        ++pass;
      } else {
        if (runFreePasses(free)) return;
        pass += free;
      }
    }
  }

  std::int32_t lost[2] = {0, 0};

 private:
  // Past this offset a point surely lies on one side of a limit, whatever the
  // rounding of a few hundred steps (which stays below 1e-13 px).
  static constexpr long double kMargin = 1e-6L;
  // Beyond this distance on an axis two centres cannot be in contact.
  static constexpr long double kReach = TShar::kContactDistance + kMargin;

  // Passes in which no two disks can touch: only the disks that move, or have
  // just stopped, are visited, and none is tested for contact.
  bool runFreePasses(int passes) {
    int visit[16];
    int count = 0;
    for (int i = 1; i <= 16; ++i) {
      if (d_[i].alive && (d_[i].speed > 0.0L || unchecked_[i])) visit[count++] = i;
    }
    for (int pass = 0; pass < passes; ++pass) {
      bool allrest = true;
      for (int k = 0; k < count; ++k) {
        const int i = visit[k];
        TShar& a = d_[i];
        if (!a.alive || !(unchecked_[i] || a.speed > 0.0L)) continue;
        if (a.fellquiet(kBoardLow, kBoardHigh, kBoardLow, kBoardHigh)) {
          ++lost[sideOf(i)];
          continue;
        }
        unchecked_[i] = false;
        if (a.speed > 0.0L) {
          step(i);
          if (a.speed > 0.0L) allrest = false;
        }
      }
      if (allrest) return true;
    }
    return false;
  }

  // One pass, as the literal one. True when everything has come to rest.
  bool runPass() {
    bool allrest = true;
    for (int i = 1; i <= 16; ++i) {
      TShar& a = d_[i];
      if (!a.alive || !(a.speed > 0.0L || unchecked_[i])) continue;
      if (a.fellquiet(kBoardLow, kBoardHigh, kBoardLow, kBoardHigh)) {
        ++lost[sideOf(i)];
        continue;
      }
      unchecked_[i] = false;
      bool touching = false;
      if (a.speed > 0.0L) {
        for (int j = 1; j <= 16; ++j) {
          if (j == i || farApart(a, d_[j])) continue;
          if (a.hitquiet(d_[j])) touching = true;
        }
      }
      if (touching) {
        unchecked_[i] = true;  // placed beside the other disk
      } else if (a.speed > 0.0L) {
        step(i);
      }
      if (a.speed > 0.0L) allrest = false;
    }
    return allrest;
  }

  // How many passes from now surely bring no two disks within contact
  // distance: speeds only fall while nothing touches, so two disks close in
  // by at most the sum of their speeds in a pass.
  int contactFreePasses() const {
    int movers[16], others[16];
    int moverCount = 0, otherCount = 0;
    for (int i = 1; i <= 16; ++i) {
      if (!d_[i].alive) continue;
      if (d_[i].speed > 0.0L) {
        movers[moverCount++] = i;
      } else {
        others[otherCount++] = i;
      }
    }
    long double passes = kMostStepsOfAShot;
    auto limit = [&](const TShar& a, const TShar& b, long double closing) {
      // Only a pair nearer than what the current bound allows needs its square root.
      const long double dx = a.x - b.x, dy = a.y - b.y;
      const long double reach = kReach + closing * passes;
      if (dx * dx + dy * dy > reach * reach) return true;
      const long double gap = std::sqrt(dx * dx + dy * dy) - kReach;
      if (!(gap > 0.0L)) return false;
      passes = std::min(passes, gap / closing);
      return true;
    };
    for (int m = 0; m < moverCount; ++m) {
      const TShar& a = d_[movers[m]];
      for (int k = m + 1; k < moverCount; ++k) {
        const TShar& b = d_[movers[k]];
        if (!limit(a, b, a.speed + b.speed)) return 0;
      }
      for (int k = 0; k < otherCount; ++k) {
        if (!limit(a, d_[others[k]], a.speed)) return 0;
      }
    }
    return static_cast<int>(passes);
  }

  static bool farApart(const TShar& a, const TShar& b) {
    return !b.alive || std::fabs(a.x - b.x) > kReach || std::fabs(a.y - b.y) > kReach;
  }

  void step(int i) {
    TShar& a = d_[i];
    keepDirection(i);
    a.movequiet(cos_[i], sin_[i]);
    unchecked_[i] = true;
  }

  void keepDirection(int i) {
    const long double angle = d_[i].angle;
    if (angle == cachedAngle_[i]) return;
    cachedAngle_[i] = angle;
    const CosSin t = cosSin(angle);
    cos_[i] = t.cos;
    sin_[i] = t.sin;
  }

  // When one disk alone moves and every other one rests where it has been
  // checked, finishes the trial in closed form if the outcome is beyond doubt.
  bool finishLoneMover(int pass) {
    int mover = 0;
    for (int i = 1; i <= 16; ++i) {
      const TShar& a = d_[i];
      if (!a.alive) continue;
      if (a.speed > 0.0L) {
        if (mover != 0) return false;
        mover = i;
      } else if (unchecked_[i]) {
        return false;
      }
    }
    if (mover == 0) return false;
    const TShar& a = d_[mover];
    if (!inPlay(a)) return false;  // leaves in this pass: step it out exactly

    // Steps of s, s - f, s - 2f, ... while the speed stays above 0: K = ceil(s / f).
    const long double steps = a.speed / TShar::kFriction;
    const long double whole = std::nearbyint(steps);
    if (std::fabs(steps - whole) < kMargin || steps > kMostStepsOfAShot) return false;
    const long double k = std::ceil(steps);
    if (pass + k + 2 >= kMostStepsOfAShot) return false;
    keepDirection(mover);
    const long double c = cos_[mover], s = -sin_[mover];  // unit step on the screen
    auto travelled = [&](long double m) { return m * a.speed - TShar::kFriction * m * (m - 1) / 2; };
    const long double full = travelled(k);
    const long double endX = a.x + full * c, endY = a.y + full * s;

    // No other disk may come within reach of the path.
    for (int j = 1; j <= 16; ++j) {
      const TShar& b = d_[j];
      if (j == mover || !b.alive) continue;
      const long double wx = b.x - a.x, wy = b.y - a.y;
      const long double along = std::clamp(wx * c + wy * s, 0.0L, full);
      const long double px = wx - along * c, py = wy - along * s;
      if (px * px + py * py <= kReach * kReach) return false;
    }

    // The disk is lost when the place before its last step is off the board:
    // it then still moves, and the next pass takes it out. A disk that stops in
    // the step that carries it over the edge stays in play.
    const long double before = travelled(k - 1);
    const int lastButOne = sideOfLimits(a.x + before * c, a.y + before * s);
    const int last = sideOfLimits(endX, endY);
    if (lastButOne == kUndecided || last == kUndecided) return false;
    if (lastButOne == kOutside) ++lost[sideOf(mover)];
    return true;
  }

  static constexpr int kInside = 0, kOutside = 1, kUndecided = 2;
  static int sideOfLimits(long double x, long double y) {
    auto axis = [](long double v) {
      if (v > kBoardLow + kMargin && v < kBoardHigh - kMargin) return kInside;
      if (v < kBoardLow - kMargin || v > kBoardHigh + kMargin) return kOutside;
      return kUndecided;
    };
    const int ax = axis(x), ay = axis(y);
    if (ax == kOutside || ay == kOutside) return kOutside;
    if (ax == kUndecided || ay == kUndecided) return kUndecided;
    return kInside;
  }

  DiskSet& d_;
  bool unchecked_[17] = {};      // the place has changed since the last board-edge test
  long double cachedAngle_[17];  // the angle whose cosine and sine are kept
  long double cos_[17] = {};
  long double sin_[17] = {};
};

}  // namespace

std::int32_t playTrial(DiskSet& disks, std::uint8_t turn, std::int32_t n, std::int32_t X, std::int32_t Y) {
  fireCandidate(disks[n], X, Y);
  FastTrial trial(disks);
  trial.run();
  return trial.lost[1 - turn] - trial.lost[turn];
}
