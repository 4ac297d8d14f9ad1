// The disk's geometry, motion, contact and board edge.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

#include "disk/Unit2_WC.h"
#include "same_bits.h"

namespace {

constexpr Real kPi = std::numbers::pi_v<Real>;

// Bounds of a few roundings in Real: x86's 80-bit long double on the desktop,
// double in WebAssembly (the page's physics), whose roundings are 2,048 times
// coarser.
constexpr bool kDoublePhysics = std::is_same_v<Real, double>;
constexpr double kNearZero = kDoublePhysics ? 1e-15 : 1e-18;      // what an exact zero comes out as
constexpr double kFewRoundings = kDoublePhysics ? 1e-13 : 1e-15;  // of values up to a few hundred pixels
// A point there and back through topolar, whose arccos loses bits near the axes.
constexpr double kRoundTrip = kDoublePhysics ? 1e-9 : 1e-12;

TShar diskAt(Real x, Real y, Real speed = 0.0, Real angle = 0.0) {
  TShar d;
  d.x = x;
  d.y = y;
  d.speed = speed;
  d.angle = angle;
  d.alive = true;
  return d;
}

// The bits of the value decide, whatever the width of Real: values
// that differ only in their upper bits, or only in the sign, are not the same.
TEST(Bits, SameBitsComparesTheWholeValue) {
  EXPECT_TRUE(sameBits(1.5, 1.5));
  EXPECT_FALSE(sameBits(1.5, 2.0));
  EXPECT_FALSE(sameBits(1.0, -1.0));
  EXPECT_FALSE(sameBits(0.0, -0.0));
  EXPECT_FALSE(sameBits(1.0, 1.0 + std::numeric_limits<Real>::epsilon()));
}

TEST(Geometry, TopolarGivesLengthAndScreenAngle) {
  struct Case {
    Real dx, dy, length, angle;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {-5, 0, 5, kPi},
      {0, 5, 5, -kPi / 2},
      {0, -5, 5, kPi / 2},
      {5, 0, 5, 0},
      {3, -4, 5, std::atan2(Real{4}, Real{3})},
      {-3, 4, 5, -kPi + std::atan2(Real{4}, Real{3})},
  };
  for (const Case& c : cases) {
    const Polar p = topolar(c.dx, c.dy);
    EXPECT_EQ(p.length, c.length) << c.dx << "," << c.dy;
    EXPECT_NEAR(static_cast<double>(p.angle), static_cast<double>(c.angle), 1e-15) << c.dx << "," << c.dy;
  }
  // A point straight to the left is pi, never -pi.
  EXPECT_GT(topolar(-5, 0).angle, 0.0);
}

// topolar written out with the two arctangents its shortcuts stand for.
Polar topolarByFormula(Real dx, Real dy) {
  const Real length = std::sqrt(dx * dx + dy * dy);
  if (length == 0.0) return {0.0, 0.0};
  volatile Real c = dx / length;  // volatile: computed at run time, as the game does
  volatile Real s = -dy / length;
  Real angle = std::atan2(std::sqrt(1.0 - c * c), c);
  if (std::atan2(s, std::sqrt(1.0 - s * s)) < 0.0) angle = -angle;
  return {length, angle};
}

TEST(Geometry, TopolarIsItsFormulaBitForBit) {
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<Real> coord(-500, 500);
  std::uniform_int_distribution<int> exponent(-40, 40);
  std::vector<std::pair<Real, Real>> offsets = {{0, 0}, {-0.0, 0}, {0, -0.0}, {1e-4000L, 0}};
  for (int i = 0; i < 20000; ++i) {
    const Real a = coord(gen), b = coord(gen);
    const Real tiny = std::ldexp(a, exponent(gen));
    // Along the axes, where contacts with disks at rest land, and anywhere.
    offsets.insert(offsets.end(), {{a, 0}, {0, a}, {tiny, 0}, {0, tiny}, {a, b}, {tiny, b}, {a, a}});
  }
  // Squares that lose their low bits below the normal range can make a
  // component's share of the length exceed 1, a few times in 100,000.
  for (int i = 0; i < 300000; ++i) {
    offsets.emplace_back(std::ldexp(coord(gen), -8218), std::ldexp(coord(gen), -8215));
  }
  for (const auto& [dx, dy] : offsets) {
    const Polar fast = topolar(dx, dy), plain = topolarByFormula(dx, dy);
    ASSERT_TRUE(sameBits(fast.length, plain.length) && sameBits(fast.angle, plain.angle)) << dx << "," << dy;
  }
}

TEST(Geometry, TodeltaStepsUpForAQuarterTurnAndInvertsTopolar) {
  const Delta up = todelta(2, kPi / 2);
  EXPECT_NEAR(static_cast<double>(up.dx), 0.0, kNearZero);
  EXPECT_EQ(up.dy, -2.0);
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> coord(-500, 500);
  for (int i = 0; i < 1000; ++i) {
    const Real dx = coord(gen), dy = coord(gen);
    const Polar p = topolar(dx, dy);
    EXPECT_GE(p.angle, -kPi);
    EXPECT_LE(p.angle, kPi);
    const Delta back = todelta(p.length, p.angle);
    EXPECT_NEAR(static_cast<double>(back.dx), static_cast<double>(dx), kRoundTrip);
    EXPECT_NEAR(static_cast<double>(back.dy), static_cast<double>(dy), kRoundTrip);
  }
}

TEST(Geometry, PixelsRoundHalvesToEven) {
  const std::pair<Real, int> cases[] = {{90.5, 90}, {91.5, 92}, {90.4999L, 90}, {90.5001L, 91},
                                        {-0.5, 0},  {-1.5, -2}, {182.5, 182},   {183.5, 184}};
  for (const auto& [v, want] : cases) EXPECT_EQ(toPixel(v), want) << static_cast<double>(v);
}

TEST(Motion, FrictionAfterTheStepAndNeverBelowZero) {
  TShar slow = diskAt(100, 100, 0.02L, 0);
  slow.movequiet();
  EXPECT_EQ(slow.x, 100 + Real{0.02L});
  EXPECT_EQ(slow.speed, 0.0);
  slow.movequiet();
  EXPECT_EQ(slow.x, 100 + Real{0.02L});  // at rest nothing changes

  TShar d = diskAt(100, 100, 3, 0);
  d.movequiet();
  EXPECT_EQ(d.x, 103.0);
  EXPECT_EQ(d.speed, 3 - Real{0.03L});

  // A disk left alone at full strength stops after 240 steps.
  TShar full = diskAt(0, 0, 7.2L, 0);
  int steps = 0;
  while (full.speed > 0) {
    full.movequiet();
    ++steps;
  }
  EXPECT_EQ(steps, 240);
  EXPECT_NEAR(static_cast<double>(full.x), 867.6, 0.01);
}

TEST(Contact, HeadOnMoverStopsAndPassesItsSpeed) {
  TShar a = diskAt(100, 100, 3, 0);  // moving right
  TShar b = diskAt(120, 100);
  ASSERT_TRUE(a.hitquiet(b));
  EXPECT_NEAR(static_cast<double>(a.speed), 0.0, kFewRoundings);
  EXPECT_NEAR(static_cast<double>(b.speed), 3.0, kFewRoundings);
  EXPECT_NEAR(static_cast<double>(todelta(b.speed, b.angle).dx), 3.0, kFewRoundings);  // away from the mover
  EXPECT_NEAR(static_cast<double>(a.distto(b.x, b.y)), 21.1, kFewRoundings);
  EXPECT_EQ(a.y, 100.0);
  EXPECT_EQ(b.x, 120.0);  // the other disk does not move
}

TEST(Contact, CrossingMoverKeepsItsVelocity) {
  TShar a = diskAt(100, 100, 2, kPi / 2);  // moving up, other disk to its right
  TShar b = diskAt(115, 100);
  ASSERT_TRUE(a.hitquiet(b));
  EXPECT_NEAR(static_cast<double>(a.speed), 2.0, kFewRoundings);
  EXPECT_NEAR(static_cast<double>(a.angle), static_cast<double>(kPi / 2), kFewRoundings);
  EXPECT_LT(b.speed, kFewRoundings);
  EXPECT_NEAR(static_cast<double>(a.x), 115.0 - 21.1, kFewRoundings);
  b.slowdown();
  EXPECT_EQ(b.speed, 0.0);
}

TEST(Contact, HeadOnPairBothBounce) {
  TShar a = diskAt(100, 100, 2, 0);
  TShar b = diskAt(118, 100, 2, kPi);
  ASSERT_TRUE(a.hitquiet(b));
  EXPECT_NEAR(static_cast<double>(todelta(a.speed, a.angle).dx), -2.0, kFewRoundings);
  EXPECT_NEAR(static_cast<double>(todelta(b.speed, b.angle).dx), 2.0, kFewRoundings);
}

TEST(Contact, WhoCanMakeContact) {
  struct Case {
    const char* what;
    Real ax, ay, speed, bx, by;
    bool otherAlive, contact;
  };
  const Case cases[] = {
      {"mover at rest inside 20 px", 100, 100, 0, 110, 100, true, false},
      {"other out of play", 100, 100, 3, 110, 100, false, false},
      {"exactly 20 apart", 100, 100, 1, 120, 100, true, true},
      {"just beyond 20", 100, 100, 1, 120.0001L, 100, true, false},
      {"moving away still hands over", 100, 100, 1, 90, 100, true, true},
  };
  for (const Case& c : cases) {
    TShar a = diskAt(c.ax, c.ay, c.speed, 0);
    TShar b = diskAt(c.bx, c.by);
    b.alive = c.otherAlive;
    const TShar before = a;
    EXPECT_EQ(a.hitquiet(b), c.contact) << c.what;
    if (!c.contact) {
      EXPECT_TRUE(sameDisk(a, before)) << c.what;
    }
  }
}

TEST(Contact, CoincidingCentresPutTheMoverToTheRight) {
  TShar a = diskAt(200, 200, 1, 1);
  TShar b = diskAt(200, 200);
  ASSERT_TRUE(a.hitquiet(b));
  EXPECT_EQ(a.x, 200 + Real{21.1L});
  EXPECT_EQ(a.y, 200.0);
}

TEST(BoardEdge, BoundsAreInclusive) {
  struct Case {
    Real x, y;
    bool falls;
  };
  const Case cases[] = {{395, 395, false},   {65, 65, false},     {395.01L, 200, true}, {200, 395.01L, true},
                        {64.99L, 200, true}, {200, 64.99L, true}, {230, 230, false}};
  for (const Case& c : cases) {
    TShar d = diskAt(c.x, c.y, 1.5, 2);
    EXPECT_EQ(d.fellquiet(kBoardLow, kBoardHigh, kBoardLow, kBoardHigh), c.falls) << c.x << "," << c.y;
    EXPECT_EQ(d.alive, !c.falls);
    EXPECT_EQ(d.x, c.x);  // a disk that leaves keeps where it was and how it moved
    EXPECT_EQ(d.speed, 1.5);
  }
}

}  // namespace
