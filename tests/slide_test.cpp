// The closed form of a straight slide against the steps it stands for.
#include "engine/slide.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using fast_trial::Side;
using fast_trial::Slide;

// Steps a disk exactly as the game does and compares with the slide's closed form.
TEST(Slide, PlacesAndStepCountMatchTheSteps) {
  struct Case {
    double x, y, speed, angle;
  };
  for (const Case& c : {Case{200, 200, 3.05, 0.7}, Case{100, 300, 6.1, -2.5}, Case{394, 66, 0.5, 3.1}}) {
    const Slide slide(c.x, c.y, c.speed, std::cos(c.angle), std::sin(c.angle));
    ASSERT_TRUE(slide.known());
    TShar d;
    d.x = c.x;
    d.y = c.y;
    d.speed = c.speed;
    d.angle = c.angle;
    d.alive = true;
    int steps = 0;
    while (d.speed > 0.0) {
      d.movequiet();
      ++steps;
      EXPECT_NEAR(static_cast<double>(d.x), slide.xAfter(steps), 1e-9);
      EXPECT_NEAR(static_cast<double>(d.y), slide.yAfter(steps), 1e-9);
    }
    EXPECT_EQ(steps, slide.stepCount);
  }
}

TEST(Slide, FateAtTheEdge) {
  struct Case {
    const char* what;
    double x, y, speed;
    Slide::Fate fate;
  };
  // Sliding right along y = 200: it stops after speed^2 / (2 * 0.03) px or so.
  const Case cases[] = {
      {"stops in the middle", 200, 200, 2.0, Slide::Fate::kStays},
      {"crosses the edge", 300, 200, 6.01, Slide::Fate::kLeaves},
      {"starts off the board", 40, 200, 2.0, Slide::Fate::kUndecided},
  };
  for (const Case& c : cases) EXPECT_EQ(Slide(c.x, c.y, c.speed, 1.0, 0.0).fate, c.fate) << c.what;
}

TEST(Slide, HowSoonItComesWithinReachOfARestingDisk) {
  const Slide slide(100, 200, 5.0 + 1e-3, 1.0, 0.0);  // to the right along y = 200
  // A disk ahead on the line is within contact distance after 80 px: steps of
  // 5, 4.97, ... cover that in the 17th.
  const double ahead = slide.distanceBeforeReaching(200, 200);
  EXPECT_NEAR(ahead, 80.0, 1e-5);
  EXPECT_EQ(slide.passesBefore(ahead), 17);
  EXPECT_EQ(slide.distanceBeforeReaching(200, 230), Slide::kNever);  // passes it by
  EXPECT_EQ(slide.distanceBeforeReaching(50, 200), Slide::kNever);   // behind it
  EXPECT_EQ(slide.distanceBeforeReaching(110, 210), 0.0);            // within reach already
  // Two slides on parallel lines 25 px apart never meet; crossing ones may.
  EXPECT_TRUE(slide.keepsApartFrom(Slide(100, 225, 5.0 + 1e-3, 1.0, 0.0)));
  EXPECT_FALSE(slide.keepsApartFrom(Slide(200, 100, 5.0 + 1e-3, 0.0, -1.0)));
}

}  // namespace
