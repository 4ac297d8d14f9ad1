// Practice against the computer: taking a shot back, watching it again, the hint.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <functional>
#include <vector>

#include "engine/shot_search.h"
#include "form_fixture.h"
#include "same_bits.h"

namespace {

// The match as the practice commands promise to leave or put it back, taken
// from the form directly rather than through the snapshot they use.
struct SeenMatch {
  Position position;
  std::array<TColor, 17> colors{};
  std::int32_t battlelost[2] = {0, 0};
  std::int32_t row[2] = {0, 0};
  Generator::State generator;
  int shotSteps = 0;
  bool moving = false;
  QImage board;
};

SeenMatch matchOf(const TForm1& form) {
  SeenMatch m;
  m.position = form.match.position();
  for (int i = 1; i <= kDisks; ++i) m.colors[i] = form.diskColors[i];
  for (int side = 0; side <= 1; ++side) {
    m.battlelost[side] = stateOf(form).battlelost[side];
    m.row[side] = stateOf(form).row[side];
  }
  m.generator = stateOf(form).generator.saved();
  m.shotSteps = stateOf(form).shotSteps;
  m.moving = form.Timer1.enabled();
  m.board = form.Image1.Canvas.image().copy();
  return m;
}

void expectSameMatch(const TForm1& form, const SeenMatch& want, const char* where) {
  const SeenMatch got = matchOf(form);
  EXPECT_TRUE(samePosition(got.position, want.position)) << where;
  EXPECT_EQ(got.colors, want.colors) << where;
  EXPECT_EQ(got.battlelost[0], want.battlelost[0]) << where;
  EXPECT_EQ(got.battlelost[1], want.battlelost[1]) << where;
  EXPECT_EQ(got.row[0], want.row[0]) << where;
  EXPECT_EQ(got.row[1], want.row[1]) << where;
  EXPECT_TRUE(got.generator == want.generator) << where;
  EXPECT_EQ(got.shotSteps, want.shotSteps) << where;
  EXPECT_EQ(got.moving, want.moving) << where;
  EXPECT_TRUE(got.board == want.board) << where << ": the board picture differs";
  EXPECT_EQ(form.selected, 0) << where;
}

class Practising : public FormTest {
 protected:
  // Side 1 is a person and shoots first; side 0 is a person or the random
  // shooter, and every shot is bent, so that shots draw random numbers.
  void startAgainst(bool computer) {
    stateOf(form).generator = Generator();  // its count of draws starts again too
    form.CheckBox1.checked = computer;
    form.TrackBar1.setPosition(0);
    form.TBRnd1.setPosition(8);
    startAtRest(form);
  }

  // The side to move presses on its first disk in play and releases 50 px
  // behind it, shooting it towards the other line; then every disk comes to
  // rest, after the computer's reply when it plays.
  void shoot() {
    int disk = 8 * stateOf(form).turn + 1;
    while (!stateOf(form).disks[disk].alive) ++disk;
    release(disk, stateOf(form).turn == 0 ? -50 : 50);
  }
  void release(int disk, int behind) {
    const TShar& d = stateOf(form).disks[disk];
    const int x = toPixel(d.x), y = toPixel(d.y);
    form.Image1MouseDown(x, y);
    ASSERT_EQ(form.selected, disk);
    form.Image1MouseUp(x, y + behind);
    runUntilStopped(form);
  }

  TForm1 form;
};

TEST_F(Practising, TakingBackGoesBackShotByShotAndTheSameReleasesPlayTheSameGame) {
  struct Case {
    bool computer;
    const char* lastTakenBack;  // the message of the first take back
  };
  const Case cases[] = {
      {false, "You have taken back the last shot of Player1"},
      {true, "You have taken back the last shot of Player2 and the computer's reply"},
  };
  for (const Case& c : cases) {
    const char* where = c.computer ? "against the computer" : "two persons";
    startAgainst(c.computer);
    const SeenMatch start = matchOf(form);
    shoot();
    const SeenMatch afterFirst = matchOf(form);
    shoot();
    const SeenMatch afterSecond = matchOf(form);
    ASSERT_NE(afterSecond.generator.draws, afterFirst.generator.draws) << where;

    form.TakeBack1Click();
    expectSameMatch(form, afterFirst, where);
    EXPECT_EQ(form.Lastmessage1.caption, c.lastTakenBack) << where;
    form.TakeBack1Click();
    expectSameMatch(form, start, where);
    // Nothing older in this battle: the command is greyed and does nothing.
    form.enablePracticeItems();
    EXPECT_FALSE(form.TakeBack1.enabled) << where;
    form.TakeBack1Click();
    expectSameMatch(form, start, where);

    shoot();
    expectSameMatch(form, afterFirst, "the first shot played again");
    shoot();
    expectSameMatch(form, afterSecond, "the second shot played again");
    form.enablePracticeItems();
    EXPECT_TRUE(form.TakeBack1.enabled) << where;
  }
}

TEST_F(Practising, TakeBackIsGreyedDuringAShot) {
  startAgainst(false);
  const TShar& d = stateOf(form).disks[12];
  form.Image1MouseDown(toPixel(d.x), toPixel(d.y));
  form.Image1MouseUp(toPixel(d.x), toPixel(d.y) + 50);
  form.enablePracticeItems();
  EXPECT_FALSE(form.TakeBack1.enabled);
  EXPECT_FALSE(form.WatchAgain1.enabled);
  EXPECT_FALSE(form.Hint1.enabled);
  const Position moving = form.match.position();
  form.TakeBack1Click();
  EXPECT_TRUE(samePosition(form.match.position(), moving));
  EXPECT_TRUE(form.Timer1.enabled());
}

// Side 0 is down to disk 4 with seven lost; after two shots that move nothing,
// disk 12 shot straight up knocks disk 4 off the top edge and wins the battle,
// or with the lines on rows 1 and 2 the match.
TEST_F(Practising, NeitherABattleEndNorAMatchEndCanBeTakenBack) {
  struct Case {
    const char* what;
    int sideOneRow;
    int sideOneRowAfter;  // the first battle after the end has been set up
    bool matchEnd;
  };
  const Case cases[] = {
      {"battle end", 8, 7, false},
      {"match end", 2, 8, true},
  };
  for (const Case& c : cases) {
    startAgainst(false);
    form.TBRnd1.setPosition(0);
    stateOf(form).rndfactor = 0;
    keepOnly(form, {4, 9, 10, 11, 12, 13, 14, 15, 16});
    stateOf(form).battlelost[0] = 7;
    stateOf(form).row[1] = c.sideOneRow;
    release(16, 0);  // on its own centre: nothing moves
    release(4, 0);
    release(12, 50);
    ASSERT_EQ(stateOf(form).row[1], c.sideOneRowAfter) << c.what;
    ASSERT_EQ(stateOf(form).disks[4].alive, true) << c.what << ": the lines are set up afresh";
    EXPECT_EQ(std::filesystem::exists("history.txt"), c.matchEnd) << c.what;

    const SeenMatch afterEnd = matchOf(form);
    form.enablePracticeItems();
    EXPECT_FALSE(form.TakeBack1.enabled) << c.what;
    form.TakeBack1Click();
    expectSameMatch(form, afterEnd, c.what);
    // The shot that ended a battle can still be watched, and the new battle is put
    // back after it; the shot that ended a match belongs to that match.
    form.enablePracticeItems();
    EXPECT_EQ(form.WatchAgain1.enabled, !c.matchEnd) << c.what;
    form.WatchAgain1Click();
    EXPECT_EQ(form.match.replaying(), !c.matchEnd) << c.what;
    runUntilStopped(form);
    expectSameMatch(form, afterEnd, c.what);
  }
}

// A new match has no shot to watch again until it has played one, and taking
// back its first shot leaves it with none again: nothing of the match before shows.
TEST_F(Practising, ANewMatchAndATakeBackToItsOpeningLeaveNothingToWatch) {
  startAgainst(true);
  shoot();
  form.New1Click();
  runUntilStopped(form);
  const SeenMatch opening = matchOf(form);
  auto expectNothingToWatch = [&](const char* where) {
    form.enablePracticeItems();
    EXPECT_FALSE(form.WatchAgain1.enabled) << where;
    form.WatchAgain1Click();
    EXPECT_FALSE(form.match.replaying()) << where;
    expectSameMatch(form, opening, where);
  };
  expectNothingToWatch("a new match");
  shoot();
  form.TakeBack1Click();
  expectNothingToWatch("taken back to the opening");
}

TEST_F(Practising, WatchingAgainReplaysTheLastShotAndLeavesTheMatchAsItWas) {
  struct Case {
    const char* what;
    int pressAfterTicks;  // -1: the replay runs to its end
  };
  const Case cases[] = {{"to its end", -1}, {"ended by a press", 5}};
  for (const Case& c : cases) {
    startAgainst(true);
    shoot();  // the last shot is the computer's reply
    const SeenMatch now = matchOf(form);
    form.WatchAgain1Click();
    ASSERT_TRUE(form.match.replaying()) << c.what;
    EXPECT_EQ(form.Lastmessage1.caption, "Watching the last shot again; press on the board to stop");
    for (int tick = 0; tick < 5; ++tick) form.Timer1Timer();
    EXPECT_FALSE(form.Image1.Canvas.image() == now.board) << c.what << ": the replay shows the shot";
    if (c.pressAfterTicks >= 0) {
      form.Image1MouseDown(toPixel(stateOf(form).disks[12].x), toPixel(stateOf(form).disks[12].y));
      EXPECT_FALSE(form.match.replaying()) << c.what;
    }
    const int ticks = runUntilStopped(form);
    EXPECT_EQ(form.Lastmessage1.caption, "You have watched the last shot again") << c.what;
    if (c.pressAfterTicks < 0) {
      EXPECT_GT(ticks, 20) << c.what << ": the shot is played at the normal speed";
    }
    expectSameMatch(form, now, c.what);
  }
}

TEST_F(Practising, TheNewCommandDuringAReplayStartsTheSameMatchAsWithoutIt) {
  std::vector<SeenMatch> afterNew;
  for (const bool watching : {false, true}) {
    startAgainst(true);
    shoot();
    if (watching) {
      form.WatchAgain1Click();
      for (int tick = 0; tick < 5; ++tick) form.Timer1Timer();
    }
    form.New1Click();
    EXPECT_FALSE(form.match.replaying());
    runUntilStopped(form);
    afterNew.push_back(matchOf(form));
  }
  expectSameMatch(form, afterNew[0], "a new match");
}

TEST_F(Practising, TheHintIsTheMastersShotDrawsNoNumberAndLeavesThePicturesAlone) {
  startAgainst(true);
  std::vector<std::function<void()>> posted;
  form.desktop.post = [&posted](std::function<void()> work) { posted.push_back(std::move(work)); };
  const Generator::State generator = stateOf(form).generator.saved();
  const QImage board = form.Image1.Canvas.image().copy();
  const QImage background = form.Image2.Canvas.image().copy();
  Generator copy = stateOf(form).generator;
  SearchOptions options;
  options.rules = form.match.rules();
  EXPECT_FALSE(options.rules.comp[stateOf(form).turn]) << "the hint is for the person's side";
  const ShotChoice expected = chooseShot(form.match.position(), kMasterLevel, copy, options);

  form.Hint1Click();
  form.match.waitForHintSearch();
  ASSERT_EQ(posted.size(), 1u);
  posted[0]();
  ASSERT_TRUE(form.match.hint().has_value());
  EXPECT_EQ(*form.match.hint(), expected);
  EXPECT_EQ(sideOfDisk(form.match.hint()->disk), stateOf(form).turn);
  EXPECT_TRUE(stateOf(form).generator.saved() == generator);
  EXPECT_TRUE(form.Image1.Canvas.image() == board);
  EXPECT_TRUE(form.Image2.Canvas.image() == background);

  form.Image1MouseDown(0, 0);
  EXPECT_FALSE(form.match.hint().has_value()) << "a press takes the hint away";

  // A press while the search runs: what it finds comes too late and is not shown.
  form.Hint1Click();
  form.Image1MouseDown(0, 0);
  form.match.waitForHintSearch();
  ASSERT_EQ(posted.size(), 2u);
  posted[1]();
  EXPECT_FALSE(form.match.hint().has_value());
}

TEST_F(Practising, NoHintForTheComputer) {
  startAgainst(true);
  stateOf(form).turn = 0;
  form.enablePracticeItems();
  EXPECT_FALSE(form.Hint1.enabled);
  stateOf(form).turn = 1;
  form.enablePracticeItems();
  EXPECT_TRUE(form.Hint1.enabled);
}

}  // namespace
