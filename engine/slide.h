// The closed form of a straight slide: a moving disk that nothing touches
// steps s, s - f, s - 2f, ... along one line, so where it is after m steps,
// when it stops and whether it crosses the board's edge follow without
// stepping. Worked in double precision; every answer is taken only beyond a
// margin (see the fast trial for why that keeps it exact).
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

#include "disk/Unit2_WC.h"

namespace fast_trial {

// Pixels: answers nearer a limit than this are left to exact steps.
inline constexpr double kMargin = 1e-6;
// Beyond this distance two centres cannot be in contact.
inline constexpr double kReach = static_cast<double>(TShar::kContactDistance) + kMargin;
inline constexpr double kFriction = static_cast<double>(TShar::kFriction);

// Where a point lies against the bounds of play, told apart only beyond a margin.
enum class Side { kInside, kOutside, kUndecided };
inline Side sideOfLimits(double x, double y) {
  auto axis = [](double v) {
    if (v > kBoardLow + kMargin && v < kBoardHigh - kMargin) return Side::kInside;
    if (v < kBoardLow - kMargin || v > kBoardHigh + kMargin) return Side::kOutside;
    return Side::kUndecided;
  };
  const Side ax = axis(x), ay = axis(y);
  if (ax == Side::kOutside || ay == Side::kOutside) return Side::kOutside;
  if (ax == Side::kUndecided || ay == Side::kUndecided) return Side::kUndecided;
  return Side::kInside;
}

// The straight slide of a moving disk that nothing touches: steps of s, s - f,
// s - 2f, ... while the speed stays above 0.
class Slide {
 public:
  Slide() = default;
  // A slide from (x, y) whose first step is `stepLength` px, in the direction of the given cosine and sine.
  Slide(double x, double y, double stepLength, double cosine, double sine)
      : x0(x), y0(y), c(cosine), s(-sine), speed(stepLength) {
    const double steps = speed / kFriction;
    if (!(steps < kMostStepsOfAShot)) return;
    const double whole = std::floor(steps);
    // Too near a whole number to tell how many steps the rounding of the speeds gives.
    if (steps - whole < kMargin || steps - whole > 1 - kMargin) return;
    stepCount = static_cast<int>(whole) + 1;
    pathLength = travelled(stepCount);
    findFate();
    low = {std::min(x0, endX()), std::min(y0, endY())};
    high = {std::max(x0, endX()), std::max(y0, endY())};
  }

  // What becomes of the disk if nothing touches it.
  enum class Fate {
    kUndecided,     // too close to call
    kStays,         // it stops on the board
    kLeaves,        // a place it is checked at lies off the board
    kStopsOverEdge  // only the place after its last step lies off the board
  };
  Fate fate = Fate::kUndecided;

  bool known() const { return stepCount > 0; }

  // Distance covered in the first m steps, m <= stepCount.
  double travelled(double m) const { return m * speed - kFriction * m * (m - 1) / 2; }

  // How far the disk can slide before it may be within reach of a resting
  // disk at (bx, by): 0 when it may be already, infinity when never.
  double distanceBeforeReaching(double bx, double by) const {
    if (bx < low.x - kReach || bx > high.x + kReach || by < low.y - kReach || by > high.y + kReach) {
      return kNever;  // beyond the reach of the whole path
    }
    const double wx = bx - x0, wy = by - y0;
    const double along = wx * c + wy * s;
    const double px = wx - along * c, py = wy - along * s;
    const double aside = px * px + py * py;
    if (aside > kReach * kReach) return kNever;  // the line passes it by
    const double half = std::sqrt(kReach * kReach - aside);
    if (along + half < -kMargin) return kNever;  // behind the disk
    const double entry = along - half - kMargin;
    if (!(entry > 0.0)) return 0;
    return entry;
  }

  // How many passes from now surely keep the disk short of `distance`
  // along its slide; each pass tests for contact before its step.
  double passesBefore(double distance) const {
    if (pathLength < distance) return kNever;  // stops or leaves short of it
    // The first m with travelled(m) >= distance: from the quadratic, then checked.
    const double b = speed + kFriction / 2;
    const double root = std::sqrt(std::max(0.0, b * b - 2 * kFriction * distance));
    double m = std::max(0.0, std::floor((b - root) / kFriction) - 1);
    while (m > 0 && travelled(m - 1) >= distance) m -= 1;
    while (travelled(m) < distance) m += 1;
    return m;
  }

  static constexpr double kNever = std::numeric_limits<double>::infinity();

  // Square of the least distance from the path to (bx, by).
  double distanceSquaredTo(double bx, double by) const {
    const double wx = bx - x0, wy = by - y0;
    const double along = std::clamp(wx * c + wy * s, 0.0, pathLength);
    const double px = wx - along * c, py = wy - along * s;
    return px * px + py * py;
  }

  // Whether two slides surely never bring their disks within contact
  // distance: their whole paths stay farther apart than that.
  bool keepsApartFrom(const Slide& o) const {
    if (low.x - kReach > o.high.x || o.low.x - kReach > high.x || low.y - kReach > o.high.y ||
        o.low.y - kReach > high.y) {
      return true;  // boxes apart by more than the reach
    }
    const double reach2 = kReach * kReach;
    if (distanceSquaredTo(o.x0, o.y0) <= reach2 || distanceSquaredTo(o.endX(), o.endY()) <= reach2 ||
        o.distanceSquaredTo(x0, y0) <= reach2 || o.distanceSquaredTo(endX(), endY()) <= reach2) {
      return false;
    }
    // With every end far from the other path, the paths meet only by crossing.
    return !(separates(o.x0, o.y0, o.endX(), o.endY()) && o.separates(x0, y0, endX(), endY()));
  }

  // The end of the path along which the disk can touch another: where it
  // stops, or its first place off the board, where it is taken out.
  double endX() const { return x0 + pathLength * c; }
  double endY() const { return y0 + pathLength * s; }
  double xAfter(double m) const { return x0 + travelled(m) * c; }
  double yAfter(double m) const { return y0 + travelled(m) * s; }

  int stepCount = 0;  // 0 when the count is too close to call
  double pathLength;  // the part of the slide on which the disk can touch another; set with the step count

 private:
  // Whether the two points lie on opposite sides of this slide's line.
  bool separates(double ax, double ay, double bx, double by) const {
    return (c * (ay - y0) - s * (ax - x0) > 0.0) != (c * (by - y0) - s * (bx - x0) > 0.0);
  }

  struct Point {
    double x, y;
  };
  double x0, y0;
  double c, s;  // the unit step on the screen
  double speed;
  Point low, high;  // the corners of the box around the path; set when the step count is known

  // A straight slide from a place on the board crosses its edge once; the
  // first place checked beyond the edge takes the disk out.
  void findFate() {
    const double last = stepCount;
    if (sideOfLimits(x0, y0) != Side::kInside) return;
    const Side end = sideOfLimits(xAfter(last), yAfter(last));
    if (end == Side::kInside) {
      fate = Fate::kStays;
      return;
    }
    const Side beforeEnd = sideOfLimits(xAfter(last - 1), yAfter(last - 1));
    if (end == Side::kUndecided || beforeEnd == Side::kUndecided) return;
    if (beforeEnd == Side::kInside) {
      fate = Fate::kStopsOverEdge;
    } else {
      // The distance to the edge along the slide, then the first step beyond it.
      double edge = kNever;
      if (c > 0) edge = std::min(edge, (kBoardHigh - x0) / c);
      if (c < 0) edge = std::min(edge, (kBoardLow - x0) / c);
      if (s > 0) edge = std::min(edge, (kBoardHigh - y0) / s);
      if (s < 0) edge = std::min(edge, (kBoardLow - y0) / s);
      const double out = passesBefore(edge);
      if (!(out >= 1 && out < last) || sideOfLimits(xAfter(out), yAfter(out)) != Side::kOutside ||
          sideOfLimits(xAfter(out - 1), yAfter(out - 1)) != Side::kInside) {
        return;
      }
      fate = Fate::kLeaves;
      pathLength = travelled(out);
    }
  }
};

}  // namespace fast_trial
