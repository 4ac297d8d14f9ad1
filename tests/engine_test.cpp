// The computer players' searches on positions: the candidates they take, in
// order, the shot they choose and the random numbers they draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/scenarios.h"
#include "engine/shot_search.h"

namespace {

struct Placed {
  int disk;
  Real x, y;
};

// Side `turn` to move with only the listed disks on the board, all at rest.
Position positionWith(std::uint8_t turn, std::initializer_list<Placed> disks) {
  Position p;
  p.turn = turn;
  for (const Placed& d : disks) p.disks[d.disk] = {d.x, d.y, 0.0, 0.0, true};
  return p;
}

// A search's candidates in the order it takes them.
struct Watched {
  SearchOptions options;
  std::vector<TrialCandidate> tried;
  std::vector<int> progress;
  Watched() {
    options.watch = [this](const TrialCandidate& c) { tried.push_back(c); };
    options.progress = [this](int ownDisk) { progress.push_back(ownDisk); };
  }
};

// The first seed whose first draws of 0..range-1 satisfy `wanted` in turn.
std::uint64_t seedWhoseDraws(int range, std::initializer_list<bool (*)(int)> wanted) {
  for (std::uint64_t seed = 0;; ++seed) {
    Generator g;
    g.seed(seed);
    if (std::all_of(wanted.begin(), wanted.end(), [&](bool (*w)(int)) { return w(g.Random(range)); })) return seed;
  }
}

bool isZero(int r) { return r == 0; }
bool isOne(int r) { return r == 1; }
bool notZero(int r) { return r != 0; }

TEST(Search, RandomShooterAimsAFifthBeyondItsDisk) {
  // Draws of 8 land on dead disks until disk 2 and then disk 12 come up.
  const Position p = positionWith(0, {{2, 130, 90}, {12, 170, 370}});
  Generator random;
  const ShotChoice c = randomShot(p, random);
  EXPECT_EQ(c, (ShotChoice{2, 122, 34, 0}));
  EXPECT_GE(random.draws(), 2u);
}

TEST(Search, NearestAimShootsStraightFiftyPixelsBack) {
  struct Case {
    Real sx, sy, tx, ty;
    int X, Y;
  };
  for (const Case& c : {Case{200, 200, 240, 230, 160, 170}, Case{120, 100, 120, 180, 120, 50}}) {
    Watched w;
    const ShotChoice choice = nearestAim(positionWith(0, {{3, c.sx, c.sy}, {11, c.tx, c.ty}}), w.options);
    EXPECT_EQ(choice, (ShotChoice{3, c.X, c.Y, 0}));
    EXPECT_TRUE(w.tried.empty());
    EXPECT_EQ(w.progress, (std::vector<int>{3}));  // only own disks on the board are reported
  }
}

TEST(Search, NearestPairTiesGoToTheLowerNumbers) {
  // Own disks 2 and 4 are both 80 px from a target; disk 4 is also 80 px from two targets.
  const Position both = positionWith(0, {{2, 100, 300}, {10, 180, 300}, {4, 300, 100}, {12, 300, 180}, {13, 220, 100}});
  EXPECT_EQ(nearestAim(both, {}), (ShotChoice{2, 50, 300, 0}));
  const Position four = positionWith(0, {{4, 300, 100}, {12, 300, 180}, {13, 220, 100}});
  EXPECT_EQ(nearestAim(four, {}), (ShotChoice{4, 300, 50, 0}));  // at disk 12 below, not disk 13 to the left
}

TEST(Search, FanOfTwentyTwoChoosesTheFirstBestCandidate) {
  const Position p =
      positionWith(0, {{1, 200, 200}, {9, 240, 230}, {2, 100, 380}, {3, 330, 90}, {10, 385, 260}, {14, 300, 330}});
  Watched w;
  const ShotChoice choice = nearestFan(p, w.options);
  ASSERT_EQ(w.tried.size(), 22u);
  EXPECT_EQ(choice.trials, 22);
  EXPECT_EQ(w.tried[0], (TrialCandidate{1, 144, 158}));  // straight at the target from 70 px
  int best = -16;
  TrialCandidate chosen{};
  std::set<int> scores;
  for (const TrialCandidate& c : w.tried) {
    const int score = trialScore(disksOf(p), 0, c);
    scores.insert(score);
    if (score > best) {
      best = score;
      chosen = c;
    }
  }
  EXPECT_GT(scores.size(), 1u);  // the choice is not just the first candidate
  EXPECT_EQ(choice, (ShotChoice{chosen.n, chosen.X, chosen.Y, 22}));
}

TEST(Search, SweepTriesFiveHundredFortyShotsPerDiskInOrder) {
  const Position p = positionWith(0, {{1, 90, 90}, {4, 250, 250}, {12, 380, 380}});
  Watched w;
  Generator random;
  const ShotChoice choice = angleSweep(p, 4, random, w.options);
  ASSERT_EQ(w.tried.size(), 1080u);
  EXPECT_EQ(choice.trials, 1080);
  EXPECT_EQ(w.tried[0], (TrialCandidate{1, 60, 92}));    // ring 2, 3 degrees
  EXPECT_EQ(w.tried[29], (TrialCandidate{1, 90, 120}));  // straight up
  EXPECT_EQ(w.tried[119], (TrialCandidate{1, 60, 90}));  // a full turn: to the right
  EXPECT_EQ(w.tried[120], (TrialCandidate{1, 45, 92}));  // ring 3 starts 45 px out
  EXPECT_EQ(w.tried[540].n, 4);
  EXPECT_EQ(w.progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));  // every own disk, on the board or not
  EXPECT_EQ(random.draws(), 0u);                                      // no early shot after a quiet last shot
}

TEST(Search, GridSearchTakesEveryPointOfAPairOnce) {
  // 100 px apart: offsets 0..6 at 30 px and 0..12 at 60 px, and no two of these round to one point.
  const Position p = positionWith(0, {{5, 200, 200}, {13, 300, 200}});
  Watched w;
  Generator random;
  const ShotChoice choice = gridSearch(p, -4, random, w.options);
  ASSERT_EQ(w.tried.size(), 38u);
  EXPECT_EQ(choice.trials, 38);
  EXPECT_EQ(w.tried[0], (TrialCandidate{5, 170, 200}));   // the straight shot from 30 px
  EXPECT_EQ(w.tried[1], (TrialCandidate{5, 170, 201}));   // one step counter-clockwise
  EXPECT_EQ(w.tried[2], (TrialCandidate{5, 170, 199}));   // and clockwise
  EXPECT_EQ(w.tried[13], (TrialCandidate{5, 140, 200}));  // the straight shot from 60 px
  EXPECT_EQ(w.progress, (std::vector<int>{5}));
  EXPECT_EQ(random.draws(), 0u);
}

TEST(Search, GridSearchSkipsPointsThatRoundAlike) {
  // Near the far edge and close to its target, neighbouring offsets round to
  // the same points, some beyond 442.
  const Position p = positionWith(0, {{8, 394, 394}, {9, 350, 350}});
  Watched w;
  Generator random;
  gridSearch(p, -4, random, w.options);
  std::set<std::pair<int, int>> points;
  bool beyond = false;
  for (const TrialCandidate& c : w.tried) {
    points.insert({c.X, c.Y});
    beyond = beyond || c.X > 442 || c.Y > 442;
  }
  EXPECT_TRUE(beyond);
  EXPECT_EQ(points.size(), w.tried.size());
  // 62.2 px: 2 * 9 + 1 offsets at 30 px and 2 * 19 + 1 at 60 px before repeats are dropped.
  EXPECT_LT(w.tried.size(), 58u);
}

TEST(Search, LevelThreeDrawsAfterEachStraightCandidate) {
  // 180 px apart: offsets 0..3 at 30 px (7 candidates), 0..6 at 60 px (13).
  const Position p = positionWith(0, {{1, 150, 150}, {12, 300, 250}});
  struct Case {
    const char* what;
    std::uint64_t seed;
    std::uint64_t draws;
    std::size_t trials;
    TrialCandidate last;  // the candidate the search stopped after, when it stopped
  };
  const Case cases[] = {
      {"no stop", seedWhoseDraws(300, {notZero, notZero}), 2, 20, {}},
      {"a draw of 1 goes on", seedWhoseDraws(300, {isOne, notZero}), 2, 20, {}},
      {"stop at once", seedWhoseDraws(300, {isZero}), 1, 1, {1, 125, 133}},
      {"stop at the second draw", seedWhoseDraws(300, {notZero, isZero}), 2, 8, {1, 100, 117}},
  };
  for (const Case& c : cases) {
    Watched w;
    Generator random;
    random.seed(c.seed);
    const ShotChoice choice = gridSearch(p, -3, random, w.options);
    EXPECT_EQ(random.draws(), c.draws) << c.what;
    ASSERT_EQ(w.tried.size(), c.trials) << c.what;
    EXPECT_EQ(choice.trials, static_cast<long>(c.trials)) << c.what;
    if (c.last.n != 0) {
      EXPECT_EQ(w.tried.back(), c.last) << c.what;
    }
  }
}

TEST(Search, LevelThreeStopsAtTheFirstCandidateWhenTheFirstDrawSaysSo) {
  const Position p = positionWith(0, {{2, 150, 150}, {3, 250, 150}, {11, 150, 300}, {12, 250, 300}});
  Generator random;
  random.seed(seedWhoseDraws(300, {isZero}));
  Watched w;
  const ShotChoice choice = gridSearch(p, -3, random, w.options);
  EXPECT_EQ(choice, (ShotChoice{2, 150, 120, 1}));  // disk 2 straight at disk 11 from 30 px
  EXPECT_TRUE(w.progress.empty());
}

TEST(Search, SweepDrawsOnlyAfterAShotThatCostTheOpponentMore) {
  Position p = positionWith(0, {{1, 150, 150}, {12, 300, 250}});
  auto drawsAt = [&](int level, int lostByMe, int lostByOpponent) {
    p.shotlost[0] = lostByMe;
    p.shotlost[1] = lostByOpponent;
    Generator random;
    Watched w;
    const ShotChoice choice = angleSweep(p, level, random, w.options);
    EXPECT_EQ(choice.trials, static_cast<long>(w.tried.size()));
    return std::pair{random.draws(), w.tried};
  };
  EXPECT_EQ(drawsAt(1, 1, 1).first, 0u);
  EXPECT_EQ(drawsAt(1, 1, 0).first, 0u);
  // Level 4 draws for every candidate that does not improve the best, and never breaks off.
  const auto [draws, tried] = drawsAt(4, 0, 1);
  ASSERT_EQ(tried.size(), 540u);
  int improvements = 0, best = -16;
  for (const TrialCandidate& c : tried) {
    const int score = trialScore(disksOf(p), 0, c);
    if (score > best) {
      best = score;
      ++improvements;
    }
  }
  EXPECT_EQ(draws, static_cast<std::uint64_t>(540 - improvements));
}

TEST(Search, EarlyShotChoosesTheCandidateJustTried) {
  Position p = positionWith(0, {{1, 150, 150}, {12, 300, 250}});
  p.shotlost[1] = 1;  // the opponent lost a disk in its own shot
  Generator random;
  random.seed(seedWhoseDraws(1000, {[](int r) { return r < 8; }}));
  Watched w;
  const ShotChoice choice = angleSweep(p, 1, random, w.options);
  // The second candidate scored no better than the first, so the draw came after it.
  ASSERT_EQ(w.tried.size(), 2u);
  EXPECT_EQ(choice, (ShotChoice{1, w.tried[1].X, w.tried[1].Y, 2}));
  EXPECT_TRUE(w.progress.empty());
}

TEST(Search, TheLevelChoosesTheMethod) {
  const Position& p = scenarios()[2].position;  // a cluster
  for (int level = kLowestLevel; level <= kHighestLevel; ++level) {
    Generator a, b;
    a.seed(3);
    b.seed(3);
    const ShotChoice chosen = chooseShot(p, level, a);
    ShotChoice direct;
    switch (level) {
      case -4:
      case -3:
        direct = gridSearch(p, level, b, {});
        break;
      case -2:
        direct = nearestFan(p, {});
        break;
      case -1:
        direct = nearestAim(p, {});
        break;
      case 0:
        direct = randomShot(p, b);
        break;
      case 5:
        direct = masterShot(p, {});
        break;
      case 1:
      case 2:
      case 3:
      case 4:
        direct = angleSweep(p, level, b, {});
        break;
      default:
        direct = pupilShot(p, level, b, {});
    }
    EXPECT_EQ(chosen, direct) << level;
    EXPECT_EQ(a.draws(), b.draws()) << level;
    if (choosesByPositionAlone(level)) {
      EXPECT_EQ(a.draws(), 0u) << level;
    }
  }
}

// What a search shows to the game: the candidates in order, the choice, and the generator after it.
struct TurnRecord {
  std::vector<TrialCandidate> tried;
  ShotChoice choice;
  std::uint64_t draws = 0;
  int nextRandom = 0;
};

TurnRecord searchOf(const Scenario& s, int level, std::uint64_t seed, TrialForm form) {
  Position p = s.position;
  // The opponent lost a disk in its own last shot: levels 1 to 3 may fire early.
  p.shotlost[p.turn] = 0;
  p.shotlost[1 - p.turn] = 1;
  TurnRecord turn;
  SearchOptions options;
  options.trials = form;
  options.watch = [&](const TrialCandidate& c) { turn.tried.push_back(c); };
  Generator random;
  random.seed(seed);
  turn.choice = chooseShot(p, level, random, options);
  turn.draws = random.draws();
  turn.nextRandom = random.Random(1 << 30);
  return turn;
}

// The fast trials choose exactly the shot that the literal ones choose.
TEST(FastTurns, ChooseTheShotOfTheLiteralTrials) {
  for (const Scenario& s : scenarios()) {
    for (int level : {4, -4, -2}) {
      const ShotChoice fast = searchOf(s, level, 1, TrialForm::kFast).choice;
      EXPECT_NE(fast.disk, 0) << s.name << " level " << level;
      EXPECT_EQ(fast, searchOf(s, level, 1, TrialForm::kLiteral).choice) << s.name << " level " << level;
    }
  }
}

// A seed whose draws of 0..299 first give 0 at the given draw, counted from 0.
std::uint64_t seedStoppingAtDraw(int draw) {
  for (std::uint64_t seed = 0;; ++seed) {
    Generator g;
    g.seed(seed);
    int first = 0;
    while (g.Random(300) != 0) ++first;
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
      const std::size_t everyCandidate = searchOf(s, level < 0 ? -4 : 4, 0, TrialForm::kFast).tried.size();
      int stoppedEarly = 0;
      for (std::uint64_t seed : seeds) {
        const TurnRecord fast = searchOf(s, level, seed, TrialForm::kFast);
        const TurnRecord literal = searchOf(s, level, seed, TrialForm::kLiteral);
        const std::string where =
            std::string(name) + " level " + std::to_string(level) + " seed " + std::to_string(seed);
        EXPECT_TRUE(fast.tried == literal.tried) << where;
        EXPECT_EQ(fast.choice, literal.choice) << where;
        EXPECT_EQ(fast.draws, literal.draws) << where;
        EXPECT_EQ(fast.nextRandom, literal.nextRandom) << where;
        if (fast.tried.size() < everyCandidate) ++stoppedEarly;
      }
      EXPECT_GT(stoppedEarly, 0) << name << " level " << level;
    }
  }
}

// Searching on the caller's thread alone finds what the cores together find.
TEST(FastTurns, OneThreadChoosesAsAllCores) {
  for (const Scenario& s : scenarios()) {
    for (int level : {4, -3}) {
      SearchOptions alone;
      alone.allCores = false;
      Generator a, b;
      a.seed(7);
      b.seed(7);
      EXPECT_EQ(chooseShot(s.position, level, a, alone), chooseShot(s.position, level, b)) << s.name;
      EXPECT_EQ(a.draws(), b.draws());
    }
  }
}

TEST(Generator, ReplaySeedsAreTheSeedsRandomizeTakes) {
  Generator g;
  g.replayFrom(42);
  for (std::uint64_t k = 0; k < 3; ++k) {
    g.randomize();
    Generator direct;
    direct.seed(Generator::replaySeed(42, k));
    EXPECT_EQ(g.Random(1 << 30), direct.Random(1 << 30)) << k;
  }
  // A sequence may be joined at any of its seeds.
  Generator late;
  late.replayFrom(42, 2);
  late.randomize();
  Generator direct;
  direct.seed(Generator::replaySeed(42, 2));
  EXPECT_EQ(late.Random(1 << 30), direct.Random(1 << 30));
  // Put back, it draws the same numbers again.
  const Generator::State saved = g.saved();
  const int next = g.Random(1000);
  g.restore(saved);
  EXPECT_EQ(g.Random(1000), next);
}

}  // namespace
