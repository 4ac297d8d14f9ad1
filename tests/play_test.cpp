// The tick, the turn cycle and shot input.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "form_fixture.h"

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

// A started form with every disk at rest, the timer stopped and side 0 to move.
class Play : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    startAtRest(form);  // the first tick passes the turn to side 1
    stateOf(form).turn = 0;
  }
  TForm1 form;
};

TEST_F(Play, PressPicksTheLowestDiskOfTheSideToMoveStrictlyWithinTenPixels) {
  place(form, 2, 300, 300.1L);
  place(form, 3, 300, 300);
  struct Case {
    const char* what;
    int x, y, picked;
  };
  const Case cases[] = {
      {"9.9 px from disk 2, 10 from disk 3: disk 2", 300, 310, 2},
      {"10 px from disk 3, 10.1 from disk 2: nothing", 300, 290, 0},
      {"both within: the lower index", 301, 301, 2},
      {"on a disk of side 1: nothing", 90, 370, 0},
  };
  for (const Case& c : cases) {
    form.selected = 0;
    form.Image1MouseDown(c.x, c.y);
    EXPECT_EQ(form.selected, c.picked) << c.what;
  }
  // A disk that left the board can still be picked where it left.
  stateOf(form).disks[5].alive = false;
  form.selected = 0;
  form.Image1MouseDown(250, 90);
  EXPECT_EQ(form.selected, 5);
}

TEST_F(Play, PressWhileDisksMoveIsIgnored) {
  form.match.startMotion();
  form.Image1MouseDown(90, 90);
  EXPECT_EQ(form.selected, 0);
  form.ProgressBar1.setPosition(5);
  form.Image1MouseUp(0, 0);
  EXPECT_EQ(form.ProgressBar1.position(), 0);
  EXPECT_EQ(stateOf(form).disks[1].speed, 0.0L);
}

TEST_F(Play, DragShowsTheLengthOverNine) {
  place(form, 1, 100.5L, 100);
  form.Image1MouseDown(100, 100);
  ASSERT_EQ(form.selected, 1);
  const std::pair<int, int> cases[] = {{105, 0}, {114, 2}, {172, 8}, {300, 8}};  // 4.5, 13.5, 71.5, 199.5 px
  for (const auto& [x, bar] : cases) {
    form.Image1MouseMove(x, 100);
    EXPECT_EQ(form.ProgressBar1.position(), bar) << x;
  }
}

TEST_F(Play, ShotSpeedIsTheCappedLengthOverTen) {
  struct Case {
    int dx, dy;
    long double speed;
  };
  const Case cases[] = {{30, 0, 3.0L}, {0, 80, 7.2L}, {-72, 0, 7.2L}, {3, 4, 0.5L}, {0, 0, 0.0L}};
  for (const Case& c : cases) {
    form.Timer1.setEnabled(false);
    place(form, 1, 200, 200);
    form.selected = 1;
    stateOf(form).shotlost[0] = 3;
    form.Image1MouseUp(200 - c.dx, 200 - c.dy);
    const TShar& d = stateOf(form).disks[1];
    EXPECT_EQ(d.speed, c.speed) << c.dx << "," << c.dy;
    // The shot goes from the release point through the centre.
    if (c.speed > 0) {
      EXPECT_NEAR(static_cast<double>(std::cos(d.angle)), c.dx / std::hypot(c.dx, c.dy), 1e-15);
      EXPECT_NEAR(static_cast<double>(-std::sin(d.angle)), c.dy / std::hypot(c.dx, c.dy), 1e-15);
    } else {
      EXPECT_EQ(d.angle, 0.0L);
    }
    EXPECT_EQ(form.selected, 0);
    EXPECT_EQ(stateOf(form).shotlost[0], 0);
    EXPECT_TRUE(form.Timer1.enabled());
  }
}

TEST_F(Play, DeviationTakesOneDrawAndStaysInItsRange) {
  struct Case {
    int length;
    int values;  // possible deviations: length / 10, rounded
  };
  for (const Case c : {Case{72, 7}, Case{76, 8}, Case{200, 20}}) {
    stateOf(form).rndfactor = 8;
    std::set<long double> seen;
    for (int i = 0; i < 400; ++i) {
      form.Timer1.setEnabled(false);
      place(form, 1, 200, 200);
      form.selected = 1;
      const auto before = stateOf(form).generator.draws();
      form.Image1MouseUp(200 - c.length, 200);
      EXPECT_EQ(stateOf(form).generator.draws(), before + 1);
      const long double deviation = stateOf(form).disks[1].angle;  // the undeviated shot has angle 0
      const long double k = deviation * 300 / (kPi * 8) + c.length / 20.0L;
      EXPECT_NEAR(static_cast<double>(k), std::round(static_cast<double>(k)), 1e-9);
      EXPECT_GE(std::lround(static_cast<double>(k)), 0);
      EXPECT_LT(std::lround(static_cast<double>(k)), c.values);
      EXPECT_EQ(stateOf(form).disks[1].speed, 7.2L);
      seen.insert(deviation);
    }
    EXPECT_EQ(static_cast<int>(seen.size()), c.values) << c.length;
  }
}

TEST_F(Play, DeviationBendsEveryShotOrOnlyTheComputers) {
  struct Case {
    const char* what;
    int rndfactor;
    bool rndcomponly, computer;
    std::uint64_t draws;
    bool bent;
  };
  const Case cases[] = {
      {"random factor 0: straight, yet a number is drawn", 0, false, true, 1, false},
      {"a person's shot", 8, false, false, 1, true},
      {"a person's shot when only computers deviate", 8, true, false, 0, false},
      {"a computer's shot when only computers deviate", 8, true, true, 1, true},
  };
  for (const Case& c : cases) {
    form.Timer1.setEnabled(false);
    stateOf(form).rndfactor = c.rndfactor;
    stateOf(form).rndcomponly = c.rndcomponly;
    stateOf(form).comp[0] = c.computer;
    stateOf(form).comp[1] = !c.computer;  // the other side's flag must not count
    place(form, 1, 200, 200);
    form.selected = 1;
    const auto before = stateOf(form).generator.draws();
    form.Image1MouseUp(150, 200);  // 50 px: the deviation is (k - 2.5) steps, never 0
    EXPECT_EQ(stateOf(form).generator.draws(), before + c.draws) << c.what;
    EXPECT_EQ(stateOf(form).disks[1].angle != 0.0L, c.bent) << c.what;
  }
}

TEST_F(Play, PressDragReleaseShootsAndTheTurnPassesAtRest) {
  form.Image1MouseDown(172, 91);  // disk 3 of side 0 at (170, 90)
  ASSERT_EQ(form.selected, 3);
  form.Image1MouseMove(170, 70);
  EXPECT_EQ(form.ProgressBar1.position(), 2);
  form.Image1MouseUp(170, 40);  // 50 px above: shot straight down at 5 px per tick
  EXPECT_EQ(form.ProgressBar1.position(), 0);
  const int ticks = runUntilStopped(form);
  EXPECT_GT(ticks, 50);
  EXPECT_FALSE(form.Timer1.enabled());
  EXPECT_EQ(stateOf(form).turn, 1);
  EXPECT_EQ(form.Panel1.color, clBlue);
  // Disk 3 ran straight down into disk 11 and stopped; disk 11 took the speed on down
  // and off the bottom edge.
  EXPECT_EQ(stateOf(form).disks[3].x, 170.0L);
  EXPECT_FALSE(stateOf(form).disks[11].alive);
  EXPECT_EQ(stateOf(form).battlelost[1], 1);
}

TEST_F(Play, FrozenWhileThePanelIsOpenOrPaused) {
  place(form, 1, 200, 200);
  form.selected = 1;
  form.Image1MouseUp(170, 200);
  for (bool paused : {true, false}) {
    form.Pause1.checked = paused;
    form.GroupBox1.visible = !paused;
    const long double x = stateOf(form).disks[1].x;
    for (int i = 0; i < 10; ++i) form.Timer1Timer();
    EXPECT_EQ(stateOf(form).disks[1].x, x);
    EXPECT_TRUE(form.Timer1.enabled());
  }
  form.GroupBox1.visible = false;
  form.Timer1Timer();
  EXPECT_GT(stateOf(form).disks[1].x, 200.0L);
}

// The order of one tick, on three disks in a row: 1 moves right into 2, which touches 3.
TEST_F(Play, TickRunsDisksInIndexOrder) {
  keepOnly(form, {});
  place(form, 1, 100, 200);
  place(form, 2, 120, 200);
  place(form, 9, 200, 300);
  stateOf(form).disks[1].speed = 2;
  form.Timer1.setEnabled(true);
  form.Timer1Timer();
  // Disk 1 struck disk 2 and made no step of its own: it was set 21.1 px from disk 2.
  EXPECT_NEAR(static_cast<double>(stateOf(form).disks[1].x), 120 - 21.1, 1e-15);
  EXPECT_LT(stateOf(form).disks[1].speed, 1e-15L);
  // Disk 2 has a higher index, so it moved with its new speed in the same tick.
  EXPECT_NEAR(static_cast<double>(stateOf(form).disks[2].x), 122, 1e-15);
  EXPECT_NEAR(static_cast<double>(stateOf(form).disks[2].speed), 1.97, 1e-15);

  // The other way round: disk 2, moving off to the right but still within 20 px of
  // disk 1, hands its whole speed to disk 1, whose rest test has passed already.
  keepOnly(form, {});
  place(form, 1, 100, 200);
  place(form, 2, 115, 200);
  place(form, 9, 200, 300);
  stateOf(form).disks[2].speed = 2;
  form.Timer1Timer();
  EXPECT_EQ(stateOf(form).disks[2].speed, 0.0L);
  EXPECT_EQ(stateOf(form).disks[2].x, 121.1L);
  EXPECT_EQ(stateOf(form).disks[1].x, 100.0L);
  EXPECT_EQ(stateOf(form).disks[1].speed, 2.0L);
  // Every disk counted as resting: the shot ends with disk 1 still holding its speed.
  EXPECT_FALSE(form.Timer1.enabled());
  EXPECT_EQ(stateOf(form).turn, 1);
}

TEST_F(Play, EdgeTestComesBeforeTheStep) {
  keepOnly(form, {});
  place(form, 1, 394, 200);
  place(form, 9, 200, 300);
  stateOf(form).disks[1].speed = 2;
  form.Timer1.setEnabled(true);
  form.Timer1Timer();  // steps to 396 while still in play
  EXPECT_TRUE(stateOf(form).disks[1].alive);
  EXPECT_EQ(stateOf(form).shotlost[0], 0);
  form.Timer1Timer();  // now it leaves and is counted
  EXPECT_FALSE(stateOf(form).disks[1].alive);
  EXPECT_EQ(stateOf(form).shotlost[0], 1);
  form.Timer1Timer();
  EXPECT_EQ(stateOf(form).shotlost[0], 1);  // counted once
  EXPECT_FALSE(form.Timer1.enabled());
}

TEST_F(Play, ADiskThatStopsOverTheEdgeLeavesAtTheNextShot) {
  keepOnly(form, {});
  place(form, 1, 395, 200);
  place(form, 9, 200, 300);
  stateOf(form).disks[1].speed = 0.02L;
  form.Timer1.setEnabled(true);
  form.Timer1Timer();
  EXPECT_FALSE(form.Timer1.enabled());
  EXPECT_TRUE(stateOf(form).disks[1].alive);
  stateOf(form).turn = 1;
  form.selected = 9;
  form.Image1MouseUp(200, 300);  // a shot of no strength
  form.Timer1Timer();
  EXPECT_FALSE(stateOf(form).disks[1].alive);
  EXPECT_EQ(stateOf(form).battlelost[0], 1);
}

}  // namespace
