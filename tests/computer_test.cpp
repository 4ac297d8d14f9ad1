// The computer players and their silent trials.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "computer/scenarios.h"
#include "computer/trial.h"
#include "form_fixture.h"

namespace {

struct Candidate {
  int n, X, Y;
  bool operator==(const Candidate&) const = default;
};

bool sameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

// The first seed whose first draw of 0..range-1 satisfies `wanted`.
std::uint64_t seedWhoseFirstDraw(int range, bool (*wanted)(int)) {
  for (std::uint64_t seed = 0;; ++seed) {
    RandSeed(seed);
    if (wanted(Random(range))) return seed;
  }
}

// A started form at rest with the timer stopped, no random deviation, side 0 to move.
class Computer : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    startAtRest(form);
    form.turn = 0;
    form.onTrial = [this](int n, int X, int Y) { tried.push_back({n, X, Y}); };
  }

  // The release point that the last shot of disk i was fired from, when it lay `length` px away.
  static bool firedFrom(const TShar& d, int X, int Y) {
    const Polar p = topolar(d.x - X, d.y - Y);
    return sameBits(d.angle, p.angle) && sameBits(d.speed, (p.length > 72 ? 72 : p.length) / 10);
  }

  int randomDrawsOf(const std::function<void()>& turn) {
    const auto before = randomDrawCount();
    turn();
    return static_cast<int>(randomDrawCount() - before);
  }

  TForm1 form;
  std::vector<Candidate> tried;
};

TEST_F(Computer, RandomShooterAimsAFifthBeyondItsDisk) {
  keepOnly(form, {2, 12});
  place(form, 2, 130, 90);
  place(form, 12, 170, 370);
  form.skill[0] = 0;
  form.compturn();
  EXPECT_TRUE(firedFrom(*form.shars[2], 122, 34));
  EXPECT_TRUE(tried.empty());
  EXPECT_TRUE(form.Timer1.enabled());
  EXPECT_EQ(form.selected, 0);
  EXPECT_EQ(form.ProgressBar1.position(), 0);
}

TEST_F(Computer, NearestTargetStraightShotFiftyPixelsBack) {
  struct Case {
    long double sx, sy, tx, ty;
    int X, Y;
  };
  for (const Case& c : {Case{200, 200, 240, 230, 160, 170}, Case{120, 100, 120, 180, 120, 50}}) {
    keepOnly(form, {3, 11});
    place(form, 3, c.sx, c.sy);
    place(form, 11, c.tx, c.ty);
    form.Timer1.setEnabled(false);
    form.coolcomp1();
    EXPECT_TRUE(firedFrom(*form.shars[3], c.X, c.Y)) << c.X << "," << c.Y;
  }
  EXPECT_TRUE(tried.empty());
}

TEST_F(Computer, NearestPairTiesGoToTheLowerNumbers) {
  // Own disks 2 and 4 are both 80 px from a target; disk 4 is also 80 px from two targets.
  keepOnly(form, {2, 4, 10, 12, 13});
  place(form, 2, 100, 300);
  place(form, 10, 180, 300);
  place(form, 4, 300, 100);
  place(form, 12, 300, 180);
  place(form, 13, 220, 100);
  form.coolcomp1();
  EXPECT_EQ(form.shars[2]->speed, 5.0L);  // disk 2 shot at disk 10 from 50 px
  EXPECT_EQ(form.shars[4]->speed, 0.0L);

  form.Timer1.setEnabled(false);
  keepOnly(form, {4, 12, 13});
  form.shars[2]->speed = 0;
  form.coolcomp1();
  EXPECT_TRUE(firedFrom(*form.shars[4], 300, 50));  // at disk 12 below, not disk 13 to the left
}

TEST_F(Computer, FanOfTwentyTwoFiresTheFirstBestCandidate) {
  keepOnly(form, {1, 2, 3, 9, 10, 14});
  place(form, 1, 200, 200);
  place(form, 9, 240, 230);
  place(form, 2, 100, 380);
  place(form, 3, 330, 90);
  place(form, 10, 385, 260);
  place(form, 14, 300, 330);
  TForm1 copy;
  start(copy);
  for (int i = 1; i <= 16; ++i) *copy.shars[i] = *form.shars[i];
  copy.turn = 0;
  form.coolcomp2();
  ASSERT_EQ(tried.size(), 22u);
  EXPECT_EQ(tried[0], (Candidate{1, 144, 158}));  // straight at the target from 70 px
  int best = -16;
  Candidate chosen{};
  std::set<int> scores;
  for (const Candidate& c : tried) {
    const int score = copy.comptest(c.n, c.X, c.Y);
    scores.insert(score);
    if (score > best) {
      best = score;
      chosen = c;
    }
  }
  EXPECT_GT(scores.size(), 1u);  // the choice is not just the first candidate
  EXPECT_TRUE(firedFrom(*form.shars[1], chosen.X, chosen.Y));
  EXPECT_EQ(form.ProgressBar1.position(), 0);
}

TEST_F(Computer, SweepTriesFiveHundredFortyShotsPerDiskInOrder) {
  keepOnly(form, {1, 4, 12});
  place(form, 1, 90, 90);
  place(form, 4, 250, 250);
  place(form, 12, 380, 380);
  std::vector<int> bar;
  form.ProgressBar1.onRepaint = [&] { bar.push_back(form.ProgressBar1.position()); };
  form.fuckingcoolcomp(4);
  ASSERT_EQ(tried.size(), 1080u);
  EXPECT_EQ(tried[0], (Candidate{1, 60, 92}));    // ring 2, 3 degrees
  EXPECT_EQ(tried[29], (Candidate{1, 90, 120}));  // straight up
  EXPECT_EQ(tried[119], (Candidate{1, 60, 90}));  // a full turn: to the right
  EXPECT_EQ(tried[120], (Candidate{1, 45, 92}));  // ring 3 starts 45 px out
  EXPECT_EQ(tried[540].n, 4);
  EXPECT_EQ(bar, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(form.ProgressBar1.position(), 0);
  EXPECT_TRUE(form.Timer1.enabled());
}

TEST_F(Computer, GridSearchSkipsRepeatedPointsOfAPair) {
  keepOnly(form, {5, 13});
  place(form, 5, 200, 200);
  place(form, 13, 300, 200);  // 100 px: offsets 0..6 at 30 px and 0..12 at 60 px, 38 candidates
  form.coolcomp3(-4);
  std::set<std::pair<int, int>> points;
  for (const Candidate& c : tried) {
    EXPECT_EQ(c.n, 5);
    points.insert({c.X, c.Y});
  }
  EXPECT_EQ(points.size(), tried.size());
  EXPECT_LE(tried.size(), 38u);
  EXPECT_GE(tried.size(), 30u);
  EXPECT_EQ(tried[0], (Candidate{5, 170, 200}));  // the straight shot from 30 px
}

TEST_F(Computer, GridSearchCoversPointsNearTheFarEdges) {
  // An own disk at the bottom edge aiming up gives release points beyond 442.
  keepOnly(form, {8, 9});
  place(form, 8, 394, 394);
  place(form, 9, 394, 300);
  form.coolcomp3(-4);
  bool beyond = false;
  std::set<std::pair<int, int>> points;
  for (const Candidate& c : tried) {
    beyond = beyond || c.X > 442 || c.Y > 442;
    points.insert({c.X, c.Y});
  }
  EXPECT_TRUE(beyond);
  EXPECT_EQ(points.size(), tried.size());
}

TEST_F(Computer, RandomDrawsPerLevel) {
  keepOnly(form, {1, 12});
  place(form, 1, 150, 150);
  place(form, 12, 300, 250);
  int lostByMe = 0, lostByOpponent = 0;
  auto turnAt = [&](int level) {
    form.Timer1.setEnabled(false);
    form.shotlost[0] = lostByMe;
    form.shotlost[1] = lostByOpponent;
    form.shars[1]->speed = 0;
    form.skill[0] = static_cast<std::int8_t>(level);
    form.comp[0] = true;
    return randomDrawsOf([&] { form.compturn(); });
  };
  // A computer shot always draws once for its deviation.
  EXPECT_EQ(turnAt(-4), 1);
  EXPECT_EQ(turnAt(-2), 1);
  EXPECT_EQ(turnAt(-1), 1);
  // Level -3 draws after the straight candidate of each ring, unless the first draw stops it.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(turnAt(-3) == 3 || turnAt(-3) == 2);
  // Levels 1 to 4 draw only after a shot that cost the opponent more.
  lostByMe = lostByOpponent = 1;
  EXPECT_EQ(turnAt(1), 1);
  lostByMe = 0;
  tried.clear();
  const int draws = turnAt(4);
  EXPECT_EQ(tried.size(), 540u);  // level 4 draws but never breaks off
  EXPECT_GT(draws, 100);
  EXPECT_LT(draws, 541);
}

TEST_F(Computer, LevelThreeGridStopsAtTheFirstCandidateWhenTheDrawSaysSo) {
  keepOnly(form, {2, 3, 11, 12});
  place(form, 2, 150, 150);
  place(form, 3, 250, 150);
  place(form, 11, 150, 300);
  place(form, 12, 250, 300);
  RandSeed(seedWhoseFirstDraw(300, [](int r) { return r == 0; }));
  form.coolcomp3(-3);
  ASSERT_EQ(tried.size(), 1u);
  EXPECT_EQ(tried[0], (Candidate{2, 150, 120}));  // disk 2 straight at disk 11 from 30 px
  EXPECT_TRUE(firedFrom(*form.shars[2], 150, 120) || form.rndfactor > 0);
}

TEST_F(Computer, EarlyShotFiresTheCandidateJustTried) {
  keepOnly(form, {1, 12});
  place(form, 1, 150, 150);
  place(form, 12, 300, 250);
  form.shotlost[1] = 1;  // the opponent lost a disk in its own shot
  // The draw after the second candidate breaks off at level 1.
  RandSeed(seedWhoseFirstDraw(1000, [](int r) { return r < 8; }));
  form.fuckingcoolcomp(1);
  // The second candidate scored no better than the first, so the draw came after it.
  ASSERT_EQ(tried.size(), 2u);
  EXPECT_TRUE(firedFrom(*form.shars[1], tried[1].X, tried[1].Y));
}

TEST_F(Computer, TrialScoresFollowTheSideToMoveAndLeaveTheBoardAlone) {
  keepOnly(form, {1, 2, 3, 12});
  place(form, 1, 380, 200);
  place(form, 2, 300, 200);
  place(form, 3, 340, 215);
  place(form, 12, 100, 300);
  std::vector<TShar> before;
  for (int i = 1; i <= 16; ++i) before.push_back(*form.shars[i]);
  const auto draws = randomDrawCount();
  // Disk 1 shot off the right edge alone.
  EXPECT_EQ(form.comptest(1, 340, 200), -1);
  // Disk 2 glances off disk 3 and both leave: two first-side disks.
  EXPECT_EQ(form.comptest(2, 220, 186), -2);
  form.turn = 1;
  EXPECT_EQ(form.comptest(2, 220, 186), 2);
  form.turn = 0;
  EXPECT_EQ(form.comptest(2, 220, 186), -2);
  // A release on the centre: nothing moves.
  EXPECT_EQ(form.comptest(2, 300, 200), 0);
  // A disk already off the board is never counted, and never moves.
  form.shars[1]->alive = false;
  EXPECT_EQ(form.comptest(1, 340, 200), 0);
  form.shars[1]->alive = true;
  for (int i = 1; i <= 16; ++i) {
    EXPECT_TRUE(sameBits(form.shars[i]->x, before[i - 1].x) && sameBits(form.shars[i]->y, before[i - 1].y) &&
                sameBits(form.shars[i]->speed, before[i - 1].speed) &&
                sameBits(form.shars[i]->angle, before[i - 1].angle) && form.shars[i]->alive == before[i - 1].alive)
        << i;
  }
  EXPECT_EQ(randomDrawCount(), draws);
  EXPECT_FALSE(form.Timer1.enabled());
  EXPECT_EQ(form.selected, 0);
}

TEST_F(Computer, ATrialIsStrongerThanTheShotBeyondTheCap) {
  keepOnly(form, {1, 12});
  place(form, 1, 200, 200);
  place(form, 12, 100, 380);
  // 100 px back: tried at strength 10, where the shot operation would fire it at 7.2.
  DiskSet disks;
  copyForTrial(form.shars, disks);
  DiskSet fast = disks;
  EXPECT_EQ(playTrial(fast, 0, 1, 200, 300), -1);
  // The literal trial steps every disk to its end, where it can be looked at.
  EXPECT_EQ(playTrialLiteral(disks, 0, 1, 200, 300), -1);
  EXPECT_FALSE(disks[1].alive);
  EXPECT_NEAR(static_cast<double>(disks[1].speed), 10 - 0.03 * 14, 1e-12);  // 14 steps to pass y = 65
}

// A cluster whose disks shove each other apart in every pass, found by a random search.
const long double kJam[17][5] = {
    {},
    {0xa.c2836235ce68p+4L, 0x8.3e3e5d8b4dffp+5L, 0xa.3112c2bb4f478p-2L, 0xa.95a45f9513d98p-3L, 1},
    {0x9.80451d53aad4p+4L, 0xf.0453354ff905p+4L, 0, 0xc.0bc84d2882d08p-1L, 1},
    {0x9.6c9802a65ff28p+4L, 0xf.33c1f2e15a1p+4L, 0, 0xd.f9d9fe71727a8p-1L, 1},
    {0xb.ee4fa38fecb8p+4L, 0xe.530e492c745ap+4L, 0, 0x9.5c297f21991fp-1L, 1},
    {0x9.5f622c86609f8p+4L, 0xf.0e77e1e60c21p+4L, 0, 0xc.6a24ef1ec978p-1L, 1},
    {0x9.a5920295dcf68p+4L, 0xe.0684bb4c2c0ap+4L, 0, 0xe.67bb49a1ae12p-2L, 1},
    {0x9.899c8e4d59398p+4L, 0xd.bd970043be8p+4L, 0, 0x8.12f834c29fa18p-2L, 1},
    {0xa.f0f6b89c9c07p+4L, 0xe.77bcdd985edp+4L, 0, 0xd.d84b8abbc1798p-1L, 1},
    {0x9.faaf8424288ap+4L, 0x8.1d403edb544dp+5L, 0, 0xe.9267e3e53bdc8p-2L, 1},
    {0x9.31c96152a9e3p+4L, 0xe.3547939d54618p+4L, 0, 0xb.d30b414321d78p-2L, 1},
    {0xb.f4e3682624e58p+4L, 0xf.06ca28983eebp+4L, 0xe.9be5b63a51dp-1L, 0xd.62dda650036bp-1L, 1},
    {0x8.ec5fe49a6f2a8p+4L, 0x8.2433af0dc6838p+5L, 0, 0xc.1ca3e6ad2329p-1L, 1},
    {0x9.5fc7744ae2088p+4L, 0x8.33af6f35abc9p+5L, 0, 0xa.5caa8bddb113p-2L, 1},
    {0x8.94d3d7c7d1128p+4L, 0xf.4b5851217916p+4L, 0, 0xb.cef4bef6f175p-1L, 1},
    {0x9.3dc18c3e7392p+4L, 0x8.3180543238218p+5L, 0, 0x8.4ec05dc9d75fp-1L, 0},
    {0xb.3924d92be8f9p+4L, 0xe.b50c320ae2adp+4L, 0, 0xc.8826219fba338p-1L, 0},
};

// The trial and the tick end such a jam after the same number of steps with the same losses.
TEST_F(Computer, AJamThatNeverSettlesEndsTheTrialAndTheShotAlike) {
  DiskSet disks;
  for (int i = 1; i <= 16; ++i) {
    TShar& d = *form.shars[i];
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
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(form.shars[i]->speed, 0.0L);
  EXPECT_EQ(form.battlelost[1] - form.battlelost[0], score);
}

// Two computer sides play a whole match by themselves.
TEST_F(Computer, ComputerSidesPlayAWholeMatch) {
  form.onTrial = nullptr;
  form.CheckBox1.checked = true;
  form.CheckBox2.checked = true;
  form.TrackBar1.setPosition(-1);
  form.TrackBar2.setPosition(-2);
  form.TBRnd1.setPosition(2);
  form.FormClose();  // the next match end reloads these settings
  form.newgame();
  long ticks = 0;
  while (!std::filesystem::exists("history.txt") && ticks < 5'000'000) {
    ASSERT_TRUE(form.Timer1.enabled()) << "a computer turn fired no shot";
    form.Timer1Timer();
    ++ticks;
  }
  const std::string history = readFile("history.txt");
  EXPECT_NE(history.find("Comp 1 l:-1 / Comp 2 l:-2 | The beginner: "), std::string::npos) << history;
  EXPECT_NE(history.find("The WINNER: Comp "), std::string::npos) << history;
  EXPECT_EQ(form.row[0], 1);
  EXPECT_EQ(form.row[1], 8);
  EXPECT_TRUE(form.Timer1.enabled());  // the next match goes on
}

}  // namespace

namespace {

// What a computer turn shows to the rest of the game.
struct TurnRecord {
  std::vector<Candidate> tried;
  Candidate fired{};
  std::uint64_t draws = 0;
  int nextRandom = 0;  // the generator's next number after the turn
};

TurnRecord playTurn(const Scenario& s, int level, std::uint64_t seed, bool literal) {
  TForm1 form;
  form.useFiles = false;
  form.FormCreate();
  form.literalTrials = literal;
  form.rndfactor = 0;
  form.Timer1.setEnabled(false);
  applyPosition(form, s.position);
  // The opponent lost a disk in its own last shot: levels 1 to 3 may fire early.
  form.shotlost[form.turn] = 0;
  form.shotlost[1 - form.turn] = 1;
  form.skill[form.turn] = static_cast<std::int8_t>(level);
  form.comp[form.turn] = true;
  TurnRecord turn;
  form.onTrial = [&](int n, int X, int Y) { turn.tried.push_back({n, X, Y}); };
  form.onShot = [&](int n, int X, int Y) { turn.fired = {n, X, Y}; };
  RandSeed(seed);
  const std::uint64_t before = randomDrawCount();
  form.compturn();
  turn.draws = randomDrawCount() - before;
  turn.nextRandom = Random(1 << 30);
  return turn;
}

// The fast trials choose exactly the shot that the literal ones choose.
TEST(FastTurns, ChooseTheShotOfTheLiteralTrials) {
  for (const Scenario& s : scenarios()) {
    for (int level : {4, -4, -2}) {
      const Candidate fast = playTurn(s, level, 1, false).fired;
      EXPECT_NE(fast.n, 0) << s.name << " level " << level;
      EXPECT_EQ(fast, playTurn(s, level, 1, true).fired) << s.name << " level " << level;
    }
  }
}

// A seed whose draws of 0..299 first give 0 at the given draw, counted from 0.
std::uint64_t seedStoppingAtDraw(int draw) {
  for (std::uint64_t seed = 0;; ++seed) {
    RandSeed(seed);
    int first = 0;
    while (Random(300) != 0) ++first;
    if (first == draw) return seed;
  }
}

// The fast turns score candidates side by side, yet their early stops draw the
// same random numbers after the same candidates as the literal turns do, so a
// seeded game stays the same game.
TEST(FastTurns, DrawTheRandomNumbersOfTheLiteralTrials) {
  const std::vector<std::uint64_t> seeds{1, 2, 3, seedStoppingAtDraw(1), seedStoppingAtDraw(5)};
  for (const char* name : {"few disks", "moving"}) {
    const Scenario& s =
        *std::find_if(scenarios().begin(), scenarios().end(), [&](const Scenario& c) { return c.name == name; });
    for (int level : {-3, 1, 2, 3}) {
      const std::size_t everyCandidate = playTurn(s, level < 0 ? -4 : 4, 0, false).tried.size();
      int stoppedEarly = 0;
      for (std::uint64_t seed : seeds) {
        const TurnRecord fast = playTurn(s, level, seed, false);
        const TurnRecord literal = playTurn(s, level, seed, true);
        const std::string where =
            std::string(name) + " level " + std::to_string(level) + " seed " + std::to_string(seed);
        EXPECT_TRUE(fast.tried == literal.tried) << where;
        EXPECT_EQ(fast.fired, literal.fired) << where;
        EXPECT_EQ(fast.draws, literal.draws) << where;
        EXPECT_EQ(fast.nextRandom, literal.nextRandom) << where;
        if (fast.tried.size() < everyCandidate) ++stoppedEarly;
      }
      EXPECT_GT(stoppedEarly, 0) << name << " level " << level;
    }
  }
}

}  // namespace
