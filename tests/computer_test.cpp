// The computer's turn in the game: the form fires what the engine chooses,
// steps the bar meanwhile, and its trials leave the board alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/scenarios.h"
#include "engine/shot_search.h"
#include "engine/trial.h"
#include "form_fixture.h"
#include "jam.h"
#include "match_watch.h"
#include "same_bits.h"

namespace {

// A started form at rest with the timer stopped, no random deviation, side 0 to move.
class Computer : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    startAtRest(form);
    stateOf(form).turn = 0;
  }

  // Whether disk d was last shot from (X, Y), with no deviation.
  static bool firedFrom(const TShar& d, int X, int Y) {
    const Polar p = topolar(d.x - X, d.y - Y);
    return sameBits(d.angle, p.angle) && sameBits(d.speed, (p.length > 72 ? 72 : p.length) / 10);
  }

  TForm1 form;
};

// Every level on every shared position: the shot fired is the engine's
// choice from the game's generator, the bar steps through the own disks the
// search reports and ends at 0, and the shot's deviation draws once more.
TEST_F(Computer, EveryLevelFiresTheEnginesChoice) {
  for (const Scenario& s : scenarios()) {
    for (int level = kLowestLevel; level <= kHighestLevel; ++level) {
      const std::string where = s.name + " level " + std::to_string(level);
      Position p = s.position;
      p.shotlost[1 - p.turn] = 1;  // levels 1 to 3 may fire early
      form.match.setPosition(p);
      form.Timer1.setEnabled(false);
      stateOf(form).comp[p.turn] = true;
      stateOf(form).skill[p.turn] = static_cast<std::int8_t>(level);
      stateOf(form).rndfactor = 0;
      stateOf(form).generator.seed(11);
      Generator engine = stateOf(form).generator;
      std::vector<int> expectedBar;
      SearchOptions options;
      options.rules = form.match.rules();
      options.progress = [&](int ownDisk) { expectedBar.push_back(ownDisk); };
      const ShotChoice choice = chooseShot(p, level, engine, options);
      if (level >= 1) expectedBar.insert(expectedBar.begin(), 0);  // the sweep shows its empty bar first

      std::vector<int> bar;
      form.ProgressBar1.onRepaint = [&] { bar.push_back(form.ProgressBar1.position()); };
      form.compturn();
      form.ProgressBar1.onRepaint = nullptr;
      EXPECT_TRUE(firedFrom(stateOf(form).disks[choice.disk], choice.x, choice.y)) << where;
      EXPECT_EQ(bar, expectedBar) << where;
      EXPECT_EQ(form.ProgressBar1.position(), 0) << where;
      EXPECT_EQ(form.selected, 0) << where;
      EXPECT_TRUE(form.Timer1.enabled()) << where;
      EXPECT_EQ(stateOf(form).generator.draws(), engine.draws() + 1) << where;
    }
  }
}

TEST_F(Computer, TrialScoresFollowTheSideToMoveAndLeaveTheBoardAlone) {
  keepOnly(form, {1, 2, 3, 12});
  place(form, 1, 380, 200);
  place(form, 2, 300, 200);
  place(form, 3, 340, 215);
  place(form, 12, 100, 300);
  std::vector<TShar> before;
  for (int i = 1; i <= 16; ++i) before.push_back(stateOf(form).disks[i]);
  const auto draws = stateOf(form).generator.draws();
  // Disk 1 shot off the right edge alone.
  EXPECT_EQ(form.comptest(1, 340, 200), -1);
  // Disk 2 glances off disk 3 and both leave: two first-side disks.
  EXPECT_EQ(form.comptest(2, 220, 186), -2);
  stateOf(form).turn = 1;
  EXPECT_EQ(form.comptest(2, 220, 186), 2);
  stateOf(form).turn = 0;
  EXPECT_EQ(form.comptest(2, 220, 186), -2);
  // A release on the centre: nothing moves.
  EXPECT_EQ(form.comptest(2, 300, 200), 0);
  // A disk already off the board is never counted, and never moves.
  stateOf(form).disks[1].alive = false;
  EXPECT_EQ(form.comptest(1, 340, 200), 0);
  stateOf(form).disks[1].alive = true;
  for (int i = 1; i <= 16; ++i) EXPECT_TRUE(sameDisk(stateOf(form).disks[i], before[i - 1])) << i;
  EXPECT_EQ(stateOf(form).generator.draws(), draws);
  EXPECT_FALSE(form.Timer1.enabled());
  EXPECT_EQ(form.selected, 0);
}

TEST_F(Computer, ATrialIsStrongerThanTheShotBeyondTheCap) {
  keepOnly(form, {1, 12});
  place(form, 1, 200, 200);
  place(form, 12, 100, 380);
  // 100 px back: tried at strength 10, where the shot operation would fire it at 7.2.
  DiskSet disks = disksOf(form.match.position());
  DiskSet fast = disks;
  EXPECT_EQ(playTrial(fast, 0, 1, 200, 300), -1);
  // The literal trial steps every disk to its end, where it can be looked at.
  EXPECT_EQ(playTrialLiteral(disks, 0, 1, 200, 300), -1);
  EXPECT_FALSE(disks[1].alive);
  EXPECT_NEAR(static_cast<double>(disks[1].speed), 10 - 0.03 * 14, 1e-12);  // 14 steps to pass y = 65
}

// The trial and the tick end such a jam after the same number of steps with the same losses.
TEST_F(Computer, AJamThatNeverSettlesEndsTheTrialAndTheShotAlike) {
  DiskSet disks;
  for (int i = 1; i <= 16; ++i) {
    TShar& d = stateOf(form).disks[i];
    d.x = disks[i].x = kJam[i][0];
    d.y = disks[i].y = kJam[i][1];
    d.speed = disks[i].speed = kJam[i][2];
    d.angle = disks[i].angle = kJam[i][3];
    d.alive = disks[i].alive = kJam[i][4] != 0;
  }
  // The trial's shot goes to disk 16, which is off the board: the jam moves as it stands.
  const int score = playTrial(disks, 0, 16, 0, 0);
  bool moving = false;
  for (int i = 1; i <= 16; ++i) moving = moving || (disks[i].alive && disks[i].speed > 0);
  EXPECT_TRUE(moving);  // ended by the bound, still shoving

  form.Timer1.setEnabled(true);
  const int ticks = runUntilStopped(form, 2 * kMostStepsOfAShot);
  EXPECT_EQ(ticks, kMostStepsOfAShot);
  EXPECT_FALSE(form.Timer1.enabled());
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(stateOf(form).disks[i].speed, 0.0L);
  EXPECT_EQ(stateOf(form).battlelost[1] - stateOf(form).battlelost[0], score);
}

// Two computer sides play a whole match by themselves.
TEST_F(Computer, ComputerSidesPlayAWholeMatch) {
  form.CheckBox1.checked = true;
  form.CheckBox2.checked = true;
  form.TrackBar1.setPosition(-1);
  form.TrackBar2.setPosition(-2);
  form.TBRnd1.setPosition(2);
  form.FormClose();  // the next match end reloads these settings
  form.newgame();
  MatchWatch watch;
  while (!std::filesystem::exists("history.txt")) {
    ASSERT_TRUE(form.Timer1.enabled()) << "a computer turn fired no shot";
    form.Timer1Timer();
    watch.afterTick(stateOf(form));
  }
  const std::string history = readFile("history.txt");
  EXPECT_NE(history.find("Comp 1 l:-1 / Comp 2 l:-2 | The beginner: "), std::string::npos) << history;
  EXPECT_NE(history.find("The WINNER: Comp "), std::string::npos) << history;
  EXPECT_EQ(stateOf(form).row[0], 1);
  EXPECT_EQ(stateOf(form).row[1], 8);
  EXPECT_TRUE(form.Timer1.enabled());  // the next match goes on
}

}  // namespace

namespace {

// Level 5 with a window: it thinks on a thread of its own while the window
// goes on, and its shot is fired on the window's thread, never while the game
// is held still and never after a new match has begun.
class Thinking : public Computer {
 protected:
  void SetUp() override {
    Computer::SetUp();
    form.desktop.post = [this](std::function<void()> work) {
      std::lock_guard lock(mutex_);
      posted_.push_back(std::move(work));
    };
    stateOf(form).comp[0] = true;
    stateOf(form).skill[0] = 5;
  }

  // A search still running posts its end into `posted_`, which dies before the form.
  void TearDown() override {
    form.computerSearch.wait();
    Computer::TearDown();
  }

  // Waits for the search, then runs on this thread what it posted.
  void deliver() {
    form.computerSearch.wait();
    std::vector<std::function<void()>> work;
    {
      std::lock_guard lock(mutex_);
      work.swap(posted_);
    }
    for (auto& w : work) w();
  }

  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
};

TEST_F(Thinking, FiresOnTheWindowsThreadWhatTheEngineChose) {
  SearchOptions options;
  options.rules = form.match.rules();
  Generator engine = stateOf(form).generator;
  const ShotChoice expected = chooseShot(form.match.position(), 5, engine, options);

  std::vector<int> bar;
  form.ProgressBar1.onRepaint = [&] { bar.push_back(form.ProgressBar1.position()); };
  form.compturn();
  EXPECT_FALSE(form.Timer1.enabled()) << "nothing is fired before the search ends";
  EXPECT_TRUE(form.thinking());
  const TShar& own = stateOf(form).disks[1];
  form.Image1MouseDown(static_cast<int>(own.x), static_cast<int>(own.y));
  EXPECT_EQ(form.selected, 0) << "a press while the computer thinks picks nothing";
  form.enablePracticeItems();
  EXPECT_FALSE(form.TakeBack1.enabled);

  deliver();
  form.ProgressBar1.onRepaint = nullptr;
  EXPECT_TRUE(form.Timer1.enabled());
  EXPECT_FALSE(form.thinking());
  EXPECT_TRUE(firedFrom(stateOf(form).disks[expected.disk], expected.x, expected.y));
  EXPECT_EQ(bar, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(Thinking, PauseHoldsTheShotUntilItIsReleased) {
  form.compturn();
  form.Pause1Click();
  deliver();
  EXPECT_FALSE(form.Timer1.enabled());
  EXPECT_TRUE(form.thinking()) << "the shot waits";
  form.Pause1Click();
  EXPECT_TRUE(form.Timer1.enabled());
  EXPECT_FALSE(form.thinking());
}

// A pause at any moment of the computer's turn holds its shot, also one that
// reaches the window just as the search ends, with the search's report.
TEST_F(Thinking, APauseAtAnyMomentOfTheTurnHoldsTheShot) {
  enum When { kAsTheTurnPasses, kAsTheSearchEnds, kWithTheSearchsReport };
  const std::pair<When, const char*> cases[] = {{kAsTheTurnPasses, "as the turn passes"},
                                                {kAsTheSearchEnds, "as the search ends"},
                                                {kWithTheSearchsReport, "with the search's report"}};
  std::function<void()> arrived;
  form.desktop.handleArrivedInput = [&arrived] {
    if (arrived) std::exchange(arrived, nullptr)();
  };
  for (const auto& [when, what] : cases) {
    SCOPED_TRACE(what);
    stateOf(form).turn = 0;
    const Position before = form.match.position();
    form.compturn();
    if (when == kAsTheTurnPasses) form.Pause1Click();
    form.computerSearch.wait();
    if (when == kAsTheSearchEnds) form.Pause1Click();
    if (when == kWithTheSearchsReport) arrived = [this] { form.Pause1Click(); };
    deliver();
    EXPECT_TRUE(form.Pause1.checked);
    EXPECT_FALSE(form.Timer1.enabled());
    EXPECT_TRUE(form.thinking()) << "the shot waits";
    EXPECT_TRUE(samePosition(form.match.position(), before));
    form.Pause1Click();
    EXPECT_TRUE(form.Timer1.enabled()) << "the shot is fired once the game goes on";
    runUntilStopped(form);
  }
}

TEST_F(Thinking, TheOptionsPanelHoldsTheShotUntilItCloses) {
  form.compturn();
  form.Showoptions1Click();
  deliver();
  EXPECT_FALSE(form.Timer1.enabled());
  form.BtnClose1Click();
  EXPECT_TRUE(form.Timer1.enabled());
}

TEST_F(Thinking, ANewMatchEndsTheSearchWithoutItsShot) {
  form.CheckBox1.checked = false;  // the new match has people on both sides
  form.compturn();
  form.New1Click();
  EXPECT_FALSE(form.thinking());
  runUntilStopped(form);
  const Position fresh = form.match.position();
  deliver();
  EXPECT_FALSE(form.Timer1.enabled());
  EXPECT_TRUE(form.match.position() == fresh);
}

}  // namespace
