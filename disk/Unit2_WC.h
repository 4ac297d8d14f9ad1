// The playing disk and the plane geometry it moves by.
//
// All arithmetic is in Real. A disk draws nothing: whoever shows it paints it
// where the match reports it moved.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// The physics' number type. On the desktop x86's 80-bit long double, which
// every pinned result was made with. In WebAssembly long double is 128 bits
// wide and computed in software, slowly, with a sine, cosine and square root
// that are not correctly rounded (a head-on contact can give NaN); double
// there lands every shot from rest within a billionth of a pixel of the
// desktop's and is many times faster.
#ifdef __EMSCRIPTEN__
using Real = double;
#else
using Real = long double;
#endif

// The bytes that hold a Real's value: the 80 bits of x86's extended format,
// not the padding beyond them; all of any other format.
inline constexpr std::size_t kRealValueBytes = std::numeric_limits<Real>::digits == 64 ? 10 : sizeof(Real);

// Equality bit for bit: Reals that compare equal may still differ in
// their bits (0 and -0), and only the same bits replay the same game.
inline bool sameBits(Real a, Real b) { return std::memcmp(&a, &b, kRealValueBytes) == 0; }

// The side disk `disk` of the disk table belongs to: 1..8 side 0, 9..16 side 1.
inline int sideOfDisk(int disk) { return disk <= 8 ? 0 : 1; }

// Euclidean distance between two points, pixels.
inline Real distance(Real x1, Real y1, Real x2, Real y2) {
  const Real dx = x2 - x1;
  const Real dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

struct Delta {
  Real dx;
  Real dy;
};

struct Polar {
  Real length;
  Real angle;  // radians, counter-clockwise on the screen, in (-pi, pi]
};

// Screen offsets of a step of `length` pixels in the direction whose cosine and
// sine are given (y grows downwards).
inline Delta scaledStep(Real length, Real cosine, Real sine) { return {length * cosine, -length * sine}; }

// Screen offsets of a step of `length` pixels in direction `angle`.
inline Delta todelta(Real length, Real angle) { return scaledStep(length, std::cos(angle), std::sin(angle)); }

// arccos(c) as atan2(sqrt(1 - c^2), c), so that |c| = 1 needs no special case.
// The directions along the axes, which every contact with a disk at rest
// gives, are the values atan2 itself returns for them, taken once.
inline Real arccos(Real c) {
  static const Real kQuarterTurn = std::atan2(Real{1}, Real{0});
  static const Real kHalfTurn = std::atan2(Real{0}, Real{-1});
  if (c == 0.0) return kQuarterTurn;
  if (c == 1.0) return 0.0;
  if (c == -1.0) return kHalfTurn;
  return std::atan2(std::sqrt(1.0 - c * c), c);
}

// Inverse of todelta. A zero offset gives length 0 and angle 0.
inline Polar topolar(Real dx, Real dy) {
  const Real length = distance(0.0, 0.0, dx, dy);
  if (length == 0.0) return {0.0, 0.0};
  const Real c = dx / length;
  Real angle = arccos(c);
  // The angle is negative where arcsin(s) = atan2(s, sqrt(1 - s^2)) is: for
  // s below 0, as long as the root is a number.
  const Real s = -dy / length;
  if (s < 0.0 && 1.0 - s * s >= 0.0) angle = -angle;
  return {length, angle};
}

// Whole pixel of a coordinate: nearest integer, ties to even.
inline int toPixel(Real v) {
  // Positions far outside any surface are clamped so the conversion stays defined.
  if (!(v > -1.0e6)) return -1000000;
  if (v > 1.0e6) return 1000000;
  return static_cast<int>(std::lrint(v));
}

// Bounds of play used by the tick and the trials: a centre within 65..395 on
// both axes, bounds included, is on the board.
inline constexpr int kBoardLow = 65;
inline constexpr int kBoardHigh = 395;

// The squares of the board picture, where the lines stand: 40 px a side, the
// first starting at pixel 70 on both axes.
inline constexpr int kSquare = 40;
inline constexpr int kSquaresLeft = 70;

// Steps of one shot, at most. A disk that makes a contact makes no step and
// gets no friction, so a jammed cluster can keep shoving its disks apart
// forever; a shot stops its disks after this many steps (100 s of play). Shots
// that come to rest by themselves take a few hundred steps; in a search over
// 200,000 random jammed clusters none that ended took more than 1,300, while
// some repeated their exact state every one or two steps.
inline constexpr int kMostStepsOfAShot = 20000;

class TShar {
 public:
  static constexpr Real kRadius = 10.0;           // pixels
  static constexpr Real kContactDistance = 20.0;  // pixels between centres
  static constexpr Real kSeparation = 21.1L;      // pixels between centres after a contact
  static constexpr Real kFriction = 0.03L;        // pixels per tick lost each tick

  // A new disk is at rest at (0, 0) and out of play.
  Real speed = 0.0;  // pixels per tick, never negative
  Real angle = 0.0;  // radians, any range
  Real x = 0.0;
  Real y = 0.0;
  bool alive = false;

  Real distto(Real px, Real py) const { return distance(x, y, px, py); }

  // The centre lies in the box, bounds included (exact comparisons with the integers).
  bool within(int left, int right, int top, int bottom) const {
    return left <= x && x <= right && top <= y && y <= bottom;
  }

  // One step of a tick: the speed from the start of the tick, then friction.
  void movequiet() {
    if (speed > 0.0) step(todelta(speed, angle));
  }
  // movequiet with the cosine and sine of `angle` already at hand.
  void movequiet(Real cosine, Real sine) {
    if (speed > 0.0) step(scaledStep(speed, cosine, sine));
  }
  void slowdown() {
    speed = speed - kFriction;
    if (speed < 0.0) speed = 0.0;
  }

  // Elastic contact of equal masses, this disk moving into `other`: this disk
  // is placed just clear of it, and both take their new speeds and directions.
  // Returns whether there was a contact.
  bool hitquiet(TShar& other);

  // Whether the disk is off the box, which takes it out of play.
  bool fellquiet(int left, int right, int top, int bottom) {
    if (within(left, right, top, bottom)) return false;
    alive = false;
    return true;
  }

 private:
  // The step of a tick uses the speed from the start of the tick; friction comes after.
  void step(const Delta& d) {
    x = x + d.dx;
    y = y + d.dy;
    slowdown();
  }
};

inline bool TShar::hitquiet(TShar& other) {
  if (!other.alive) return false;
  if (distto(other.x, other.y) > kContactDistance) return false;
  // A disk at rest never starts a contact; the moving disk finds it.
  if (!(speed > 0.0)) return false;
  const Real phi = topolar(x - other.x, y - other.y).angle;  // from other towards this
  const Delta off = todelta(kSeparation, phi);
  x = other.x + off.dx;
  y = other.y + off.dy;
  angle = angle - phi;
  other.angle = other.angle - phi;
  const Delta a = todelta(speed, angle);  // dx along the line of centres, dy across it
  // A disk at rest has no components; their zeros' signs change neither
  // result below, so its direction's cosine and sine are not needed.
  const Delta b = other.speed == 0.0 ? Delta{0.0, 0.0} : todelta(other.speed, other.angle);
  const Polar mine = topolar(b.dx, a.dy);
  const Polar theirs = topolar(a.dx, b.dy);
  speed = mine.length;
  angle = mine.angle + phi;
  other.speed = theirs.length;
  other.angle = theirs.angle + phi;
  return true;
}
