// The command-line tool: positions in JSON, its analyses, the arena, and its errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "cli/analyses.h"
#include "cli/app.h"
#include "cli/arena.h"
#include "cli/arena_json.h"
#include "cli/arena_text.h"
#include "cli/bench.h"
#include "cli/ladder.h"
#include "cli/statistics.h"
#include "engine/scenarios.h"
#include "form_fixture.h"
#include "positions/position_json.h"
#include "same_bits.h"

namespace {

struct CliRun {
  int status;
  std::string out, err;
};

CliRun cli(std::vector<std::string> args) {
  args.insert(args.begin(), "diskbattle-cli");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = runCli(static_cast<int>(argv.size()), argv.data(), out, err);
  return {status, out.str(), err.str()};
}

// Disk `own` of the side to move and disk `target` of the other, alone on the board.
Position twoDisks(std::uint8_t turn, int own, long double ox, long double oy, int target, long double tx,
                  long double ty) {
  Position p;
  p.turn = turn;
  p.disks[own] = {ox, oy, 0, 0, true};
  p.disks[target] = {tx, ty, 0, 0, true};
  return p;
}

// Each test runs in a fresh directory, where it writes its position files.
class Cli : public FormTest {
 protected:
  static std::string save(const std::string& name, const Position& p) {
    writeFile(name, positionToJson(p).dump());
    return name;
  }
};

TEST(PositionJson, RoundTripKeepsEveryBit) {
  const long double awkward[] = {0.1L,
                                 -0.0L,
                                 std::numbers::pi_v<long double>,
                                 std::nextafter(200.0L, 201.0L),
                                 std::numeric_limits<long double>::denorm_min(),
                                 std::numeric_limits<long double>::max(),
                                 -std::numeric_limits<long double>::min(),
                                 1.0L / 3,
                                 123456789012345678.0L};
  Position p;
  p.turn = 1;
  p.shotlost[0] = 2;
  p.shotlost[1] = 5;
  for (int i = 1; i <= 16; ++i) {
    p.disks[i] = {awkward[i % 9], awkward[(i + 1) % 9], awkward[(i + 2) % 9], awkward[(i + 3) % 9], i % 3 != 0};
  }
  const Position back = positionFromJson(Json::parse(positionToJson(p).dump()));
  EXPECT_EQ(back.turn, 1);
  EXPECT_EQ(back.shotlost[0], 2);
  EXPECT_EQ(back.shotlost[1], 5);
  for (int i = 1; i <= 16; ++i) EXPECT_TRUE(sameDisk(p.disks[i], back.disks[i])) << "disk " << i;
  // The shortest text that reads back, so that plain values stay plain.
  EXPECT_EQ(formatReal(200), "200");
  EXPECT_EQ(formatReal(0.1L), "0.1");
  EXPECT_EQ(formatReal(-0.0L), "-0");
}

TEST(PositionJson, NumbersAndDecimalStringsReadAtFullPrecision) {
  struct Case {
    const char* json;
    long double expected;
  };
  const Case cases[] = {
      {"0.1", 0.1L},  // a double would read 0.1000000000000000055...
      {"\"0.1\"", 0.1L},     {"\"-0\"", -0.0L},
      {"200", 200.0L},       {"\"3.14159265358979323851\"", std::numbers::pi_v<long double>},
      {"1e-4940", 1e-4940L},  // beyond a double's range
      {"\"+.5e1\"", 5.0L},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(sameBits(readReal(Json::parse(c.json), "x"), c.expected)) << c.json;
  }
}

// The aimers' worked examples, through the command line.
TEST_F(Cli, ShotAgreesWithTheAimersWorkedExamples) {
  struct Case {
    Position position;
    int level;
    const char* expected;
  };
  const Case cases[] = {
      {twoDisks(0, 1, 200, 200, 9, 240, 230), -1, R"({"disk":1,"x":160,"y":170,"trials":0})"},
      {twoDisks(0, 3, 120, 100, 11, 120, 180), -1, R"({"disk":3,"x":120,"y":50,"trials":0})"},
      // Every candidate scores 0: the straight shot from 70 px, the first of 22.
      {twoDisks(0, 1, 200, 200, 9, 240, 230), -2, R"({"disk":1,"x":144,"y":158,"trials":22})"},
  };
  for (const Case& c : cases) {
    const CliRun run = cli({"shot", save("p.json", c.position), "--level", std::to_string(c.level)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, std::string(c.expected) + "\n");
  }
}

// A lone disk at (90, 90): the sweep tries 540 shots and fires the first with the top trial score.
TEST_F(Cli, SweepFiresItsBestCandidate) {
  const Position p = twoDisks(0, 1, 90, 90, 12, 380, 380);
  const ShotChoice shot = computerShot(p, 4, std::nullopt);
  EXPECT_EQ(shot.disk, 1);
  EXPECT_EQ(shot.trials, 540);
  const int chosen = trialScoreAt(p, 1, shot.x, shot.y);
  EXPECT_GE(chosen, trialScoreAt(p, 1, 60, 92));  // the first candidate: ring 2, 3 degrees
  EXPECT_GT(chosen, 0);
  const long double ring = std::hypot(shot.x - 90.0L, shot.y - 90.0L);
  EXPECT_TRUE(std::fabs(ring - 30) < 1 || std::fabs(ring - 45) < 1 || std::fabs(ring - 60) < 1) << ring;
}

// The tick and the trial play a shot within the cap alike; the result is a position with the turn passed.
TEST_F(Cli, SimulateAgreesWithTheTrialAndReadsBack) {
  const Position cluster = scenarios()[2].position;  // side 1 to move
  struct Shot {
    int disk, x, y;
  };
  for (const Shot& s : {Shot{9, 190, 290}, Shot{10, 270, 270}, Shot{12, 214, 320}, Shot{15, 380, 400}}) {
    const Simulation sim = simulate(cluster, ShotRequest{s.disk, s.x, s.y}, 0, std::nullopt);
    EXPECT_EQ(sim.lost[0] - sim.lost[1], trialScoreAt(cluster, s.disk, s.x, s.y)) << s.disk;
    EXPECT_EQ(sim.rest.turn, 0);
    EXPECT_GT(sim.ticks, 0);
    for (int i = 1; i <= 16; ++i) EXPECT_TRUE(!sim.rest.disks[i].alive || sim.rest.disks[i].speed == 0) << i;
  }
  const CliRun run = cli({"simulate", save("c.json", cluster), "--shot", "10", "270", "270"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json out = Json::parse(run.out);
  const Position rest = positionFromJson(out);
  EXPECT_EQ(rest.turn, 0);
  EXPECT_EQ(out["lost"], out["shotlost"]);
}

TEST_F(Cli, SimulateWithARandomFactorRepeatsWithItsSeed) {
  const std::string file = save("o.json", openingPosition());
  auto shot = [&](const char* seed) {
    return cli({"simulate", file, "--shot", "12", "230", "440", "--rnd", "8", "--seed", seed}).out;
  };
  EXPECT_EQ(shot("4"), shot("4"));
  std::set<std::string> outcomes;
  for (const char* seed : {"1", "2", "3", "4", "5", "6", "7", "8"}) outcomes.insert(shot(seed));
  EXPECT_GT(outcomes.size(), 1u);  // the deviation bends the shot
}

TEST(ArenaStats, WilsonIntervalAndElo) {
  struct Case {
    int wins, losses;
    double rate, low, high, elo, eloError;  // elo NaN: unbounded
  };
  const double unbounded = std::nan("");
  const Case cases[] = {
      {7, 3, 0.7, 0.39678, 0.89221, 147.19, 234.95},
      {5, 5, 0.5, 0.23659, 0.76341, 0.0, 215.34},
      {4, 0, 1.0, 0.51011, 1.0, unbounded, unbounded},
      {0, 2, 0.0, 0.0, 0.65762, unbounded, unbounded},
  };
  for (const Case& c : cases) {
    const auto s = winStats(c.wins, c.losses);
    ASSERT_TRUE(s);
    EXPECT_NEAR(static_cast<double>(s->rate), c.rate, 1e-12) << c.wins << "-" << c.losses;
    EXPECT_NEAR(static_cast<double>(s->low), c.low, 1e-5) << c.wins << "-" << c.losses;
    EXPECT_NEAR(static_cast<double>(s->high), c.high, 1e-5) << c.wins << "-" << c.losses;
    EXPECT_EQ(s->elo.has_value(), !std::isnan(c.elo));
    if (s->elo) {
      EXPECT_NEAR(static_cast<double>(*s->elo), c.elo, 0.01);
      EXPECT_NEAR(static_cast<double>(*s->eloError), c.eloError, 0.01);
    }
  }
  EXPECT_FALSE(winStats(0, 0));
}

TEST_F(Cli, ArenaRepeatsWithItsSeedAndCountsEveryBattle) {
  std::ostringstream progress;
  ProgressBar bar(progress);
  const ArenaRun run = playArena({-2, -1}, 2, 2, 11, [&](const ArenaProgress& p) { bar.show(p); });
  EXPECT_NE(progress.str().find("2/2 matches"), std::string::npos);
  ASSERT_EQ(run.pairs.size(), 1u);
  const PairResult& p = run.pairs[0];
  EXPECT_EQ(p.matches, 2);
  EXPECT_EQ(p.wins[0] + p.wins[1] + p.unfinished, 2);
  // A finished match takes at least seven battle wins of its winner.
  EXPECT_GE(p.battles[0] + p.battles[1], 7 * (p.wins[0] + p.wins[1]));
  EXPECT_GE(p.shots[0] + p.shots[1], p.battles[0] + p.battles[1] + p.draws);
  EXPECT_GT(p.shots[0], 0);
  EXPECT_GT(p.shots[1], 0);

  const Json pair = arenaJson(run)["pairs"][0];
  const auto s = winStats(p.wins[0], p.wins[1]);
  EXPECT_EQ(pair["win_rate"], formatReal(s->rate));
  EXPECT_EQ(pair["win_rate_low"], formatReal(s->low));

  // The same seed plays the same games again.
  EXPECT_EQ(arenaJson(playArena({-2, -1}, 2, 2, 11)).dump(), arenaJson(run).dump());
}

// The random shooter never beats level -1 here, whichever side each plays:
// the wins follow the level, not the side, once sides swap every match.
TEST_F(Cli, ArenaCreditsTheLevelWhicheverSideItPlays) {
  const PairResult aimerFirst = playArena({-1, 0}, 2, 2, 5).pairs[0];
  EXPECT_EQ(aimerFirst.wins[0], 2);
  EXPECT_EQ(aimerFirst.wins[1], 0);
  const PairResult shooterFirst = playArena({0, -1}, 2, 2, 5).pairs[0];
  EXPECT_EQ(shooterFirst.wins[0], 0);
  EXPECT_EQ(shooterFirst.wins[1], 2);
  EXPECT_GE(shooterFirst.battles[1], 14);  // seven battle wins for each match won
  // Here level -1 wins every battle, and the winner of a battle shoots first in
  // the next: sides take turns, so in every battle after a match's first it
  // fires at least as many shots as the shooter, and over a match at most one fewer.
  for (const auto& [p, aimer] : {std::pair{aimerFirst, 0}, std::pair{shooterFirst, 1}}) {
    ASSERT_EQ(p.battles[1 - aimer], 0);
    ASSERT_EQ(p.draws, 0);
    EXPECT_GE(p.shots[aimer], p.shots[1 - aimer] - p.matches) << "level -1 at index " << aimer;
  }
}

// Without a random factor levels -4 and 4 replay a battle exactly once its start comes round again.
TEST_F(Cli, ArenaStopsAMatchThatWouldNeverEnd) {
  const PairResult p = playArena({-4, 4}, 2, 0, 1).pairs[0];
  EXPECT_EQ(p.unfinished, 1);
  EXPECT_EQ(p.wins[0] + p.wins[1], 1);
}

// Level B's shots taken from elsewhere: a source that chooses as level B does,
// as the shot command does, plays the games the arena plays, and is asked for
// every shot of B and no other. Levels -1 and -2 draw no number for their choice.
TEST_F(Cli, ArenaTakesLevelBsShotsFromASource) {
  for (int match : {0, 1}) {
    std::vector<int> turns;
    const ShotSource asLevelB = [&](const Position& position, int m, long shot) {
      EXPECT_EQ(m, match);
      EXPECT_EQ(shot, static_cast<long>(turns.size()));
      turns.push_back(position.turn);
      return computerShot(position, -1, std::nullopt, {.rndfactor = 2});
    };
    const PairResult alone = playMatch(-2, -1, match, 2, 5, false, {});
    const PairResult sourced = playMatch(-2, -1, match, 2, 5, false, {}, asLevelB);
    EXPECT_EQ(sourced.wins[0], alone.wins[0]);
    EXPECT_EQ(sourced.battles[0], alone.battles[0]);
    EXPECT_EQ(sourced.battles[1], alone.battles[1]);
    EXPECT_EQ(sourced.shots[0], alone.shots[0]);
    EXPECT_EQ(sourced.shots[1], alone.shots[1]);
    ASSERT_FALSE(turns.empty());
    // Level B plays side 1 in even matches, side 0 in odd ones.
    EXPECT_EQ(std::set<int>(turns.begin(), turns.end()), std::set<int>{1 - match});
  }
}

// Matches on threads and in shards: the seed and each match's number decide everything.
TEST_F(Cli, ArenaPrintsTheSameOnAnyJobsAndItsShardsMergeIntoTheWholeRun) {
  const std::vector<std::string> run = {"arena", "--levels=-2,-1,0", "--matches", "3",     "--rnd",
                                        "2",     "--seed",           "5",         "--json"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = run;
    args.insert(args.end(), extra.begin(), extra.end());
    const CliRun r = cli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  const std::string whole = with({"--jobs", "1"});
  EXPECT_EQ(with({"--jobs", "2"}), whole);
  // Nine matches over four shards: shard sizes 3, 2, 2, 2, and the order of the files does not matter.
  for (int k = 1; k <= 4; ++k)
    writeFile("s" + std::to_string(k) + ".json", with({"--shard", std::to_string(k) + "/4", "--jobs", "2"}));
  const ArenaRun first = readArenaFile("s1.json");
  EXPECT_EQ(first.shard, (Shard{1, 4}));
  EXPECT_EQ(first.pairs[0].matches + first.pairs[1].matches + first.pairs[2].matches, 3);
  const CliRun merged = cli({"merge", "s3.json", "s1.json", "s4.json", "s2.json"});
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(merged.out, whole);
}

TEST_F(Cli, MergeRefusesShardsThatDoNotMakeOneRun) {
  for (const char* shard : {"1/3", "2/3", "3/3"}) {
    const CliRun r = cli({"arena", "--levels=-1,0", "--matches", "3", "--seed", "2", "--json", "--shard", shard});
    ASSERT_EQ(r.status, 0) << r.err;
    writeFile(std::string("s") + shard[0] + ".json", r.out);
  }
  writeFile("other.json",
            cli({"arena", "--levels=-1,0", "--matches", "3", "--seed", "3", "--json", "--shard", "3/3"}).out);
  writeFile("halves.json",
            cli({"arena", "--levels=-1,0", "--matches", "3", "--seed", "2", "--json", "--shard", "2/2"}).out);
  writeFile("position.json", positionToJson(openingPosition()).dump());
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"merge", "s1.json", "s2.json"}, "shard 3/3 is missing"},
      {{"merge", "s1.json", "s2.json", "s2.json", "s3.json"}, "s2.json: shard 2 is given twice"},
      {{"merge", "s1.json", "s2.json", "other.json"}, "other.json: another run than s1.json"},
      {{"merge", "s1.json", "halves.json"}, "halves.json: split in 2 shards, s1.json in 3"},
      {{"merge", "s1.json", "position.json"}, "position.json: not an arena's JSON"},
      {{"ladder", "position.json"}, "position.json: not an arena's JSON"},
      {{"arena", "--levels=-1,0", "--matches", "1", "--shard", "3/2"}, "--shard: \"3/2\" is not K/N"},
      {{"arena", "--levels=-1,0", "--matches", "1", "--shard", "0/2"}, "--shard: \"0/2\" is not K/N"},
      {{"arena", "--levels=-1,0", "--matches", "1", "--jobs", "0"}, "--jobs"},
  };
  for (const auto& [args, message] : cases) {
    const CliRun r = cli(args);
    EXPECT_EQ(r.status, 2) << args[1];
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
}

// A made-up run: in each pair (A, B) A won `wonByA` matches and B `wonByB`, and one match was unfinished.
ArenaRun madeUpRun(int rnd, std::vector<std::tuple<int, int, int, int>> results) {
  ArenaRun run;
  run.rnd = rnd;
  for (const auto& [a, b, wonByA, wonByB] : results) {
    PairResult p;
    p.levels[0] = a;
    p.levels[1] = b;
    p.wins[0] = wonByA;
    p.wins[1] = wonByB;
    p.matches = wonByA + wonByB + 1;
    p.unfinished = 1;  // left out of the fit
    run.pairs.push_back(p);
  }
  return run;
}

TEST(Ladder, TwoLevelsGiveTheEloOfTheirScoreWithOneDrawAdded) {
  // 30 wins to 10, plus the drawn match: a score of 30.5 of 41.
  const Ladder ladder = fitLadder({madeUpRun(2, {{3, 0, 20, 4}}), madeUpRun(2, {{0, 3, 6, 10}})});
  ASSERT_EQ(ladder.levels.size(), 2u);
  EXPECT_EQ(ladder.matches, 42);
  EXPECT_EQ(ladder.unfinished, 2);
  const LadderLevel& zero = ladder.levels[0];
  const LadderLevel& three = ladder.levels[1];
  EXPECT_EQ(zero.level, 0);
  EXPECT_EQ(zero.elo, 0);
  EXPECT_EQ(three.level, 3);
  const long double p = 30.5L / 41;
  EXPECT_NEAR(three.elo, 400 * std::log10(p / (1 - p)), 1e-9);
  const long double half = kZ95 * 400 / std::numbers::ln10_v<long double> / std::sqrt(41 * p * (1 - p));
  EXPECT_NEAR(three.high - three.elo, half, 1e-9);
  EXPECT_NEAR(three.elo - three.low, half, 1e-9);
  EXPECT_EQ(three.won, 30);
  EXPECT_EQ(three.lost, 10);
}

TEST(Ladder, ManyLevelsExpectTheWinsTheyScored) {
  // Not transitive on purpose: -1 beats 0, 0 beats 2, 2 beats -1; and 4 wins everything.
  const Ladder ladder = fitLadder(
      {madeUpRun(8, {{-1, 0, 9, 3}, {0, 2, 7, 5}, {2, -1, 8, 2}, {4, -1, 6, 0}, {4, 0, 5, 0}, {4, 2, 4, 0}})});
  ASSERT_EQ(ladder.levels.size(), 4u);
  // At the maximum of the likelihood every level's expected wins equal its wins, the added draws included.
  const std::map<int, int> at = {{-1, 0}, {0, 1}, {2, 2}, {4, 3}};
  const std::tuple<int, int, int, int> results[] = {{-1, 0, 9, 3}, {0, 2, 7, 5}, {2, -1, 8, 2},
                                                    {4, -1, 6, 0}, {4, 0, 5, 0}, {4, 2, 4, 0}};
  std::map<int, long double> expected, scored;
  for (const auto& [a, b, wonByA, wonByB] : results) {
    const long double games = wonByA + wonByB + 1;
    const long double pA = 1 / (1 + std::pow(10.0L, (ladder.levels[at.at(b)].elo - ladder.levels[at.at(a)].elo) / 400));
    expected[a] += games * pA;
    expected[b] += games * (1 - pA);
    scored[a] += wonByA + 0.5L;
    scored[b] += wonByB + 0.5L;
  }
  for (const auto& [level, i] : at) {
    if (level == 0) continue;  // held at 0, so its equation need not hold
    EXPECT_NEAR(expected[level], scored[level], 1e-9) << level;
  }
  EXPECT_GT(ladder.levels[at.at(4)].elo, ladder.levels[at.at(2)].elo);
  EXPECT_LT(ladder.levels[at.at(4)].low, ladder.levels[at.at(4)].elo);
}

TEST(Ladder, RefusesMixedRandomFactorsAndARunWithoutLevelZero) {
  EXPECT_THROW(fitLadder({madeUpRun(0, {{1, 0, 1, 1}}), madeUpRun(2, {{1, 0, 1, 1}})}), InputError);
  EXPECT_THROW(fitLadder({madeUpRun(0, {{1, 2, 1, 1}})}), InputError);
}

// A pair's games are counted for the level that won them, whichever level
// of the pair the run names first. Levels -1 and -2 each score 5 to 5 against
// level 0; -1 wins two of the three distinct games between them.
TEST(Ladder, CreditsEachReplayedGameToTheLevelThatWonIt) {
  for (const bool higherFirst : {false, true}) {
    ArenaRun run = madeUpRun(0, {{-1, 0, 5, 5}, {-2, 0, 5, 5}, {-2, -1, 0, 0}});
    PairResult& replaying = run.pairs[2];
    replaying.games = {{11, 1}, {12, 1}, {13, 0}, {14, -1}};  // winner 1: level -1
    if (higherFirst) {
      std::swap(replaying.levels[0], replaying.levels[1]);
      for (auto& [fingerprint, winner] : replaying.games) winner = winner < 0 ? winner : 1 - winner;
    }
    const Ladder ladder = fitLadder({run});
    ASSERT_EQ(ladder.levels.size(), 3u);
    const LadderLevel& minusTwo = ladder.levels[0];
    const LadderLevel& minusOne = ladder.levels[1];
    ASSERT_EQ(minusTwo.level, -2);
    ASSERT_EQ(minusOne.level, -1);
    EXPECT_EQ(minusOne.won, 5 + 2) << "higher first: " << higherFirst;
    EXPECT_EQ(minusOne.lost, 5 + 1) << "higher first: " << higherFirst;
    EXPECT_EQ(minusTwo.won, 5 + 1) << "higher first: " << higherFirst;
    EXPECT_EQ(minusTwo.lost, 5 + 2) << "higher first: " << higherFirst;
    EXPECT_GT(minusOne.elo, 0) << "higher first: " << higherFirst;
    EXPECT_LT(minusTwo.elo, 0) << "higher first: " << higherFirst;
  }
}

// With nothing random the pairs replay a few games, which the ladder counts once each.
TEST_F(Cli, LadderCountsEachReplayedGameOnce) {
  const CliRun arena = cli({"arena", "--levels=-1,0,-2", "--matches", "6", "--rnd", "0", "--seed", "4", "--json"});
  ASSERT_EQ(arena.status, 0) << arena.err;
  writeFile("run.json", arena.out);
  const ArenaRun run = readArenaFile("run.json");
  const PairResult& replaying = run.pairs[1];  // -1 against -2
  ASSERT_EQ(replaying.levels[1], -2);
  // Who is on which side and who starts: at most four games.
  EXPECT_GE(replaying.games.size(), 1u);
  EXPECT_LE(replaying.games.size(), 4u);
  EXPECT_TRUE(run.pairs[0].games.empty());  // level 0 draws its shots
  const Ladder ladder = fitLadder({run});
  ASSERT_EQ(ladder.replayed.size(), 1u);
  EXPECT_EQ(ladder.replayed[0].games, static_cast<int>(replaying.games.size()));
  long double counted = 0;
  for (const LadderLevel& l : ladder.levels) counted += l.won;
  EXPECT_EQ(counted, run.pairs[0].wins[0] + run.pairs[0].wins[1] + run.pairs[2].wins[0] + run.pairs[2].wins[1] +
                         ladder.replayed[0].finished);
  const CliRun text = cli({"ladder", "run.json"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("level -2 against -1 replays its games: 6 matches"), std::string::npos) << text.out;
}

TEST_F(Cli, ArenaTextShowsTheResultsAndTheTable) {
  const CliRun two = cli({"arena", "--levels=-1,0", "--matches", "2", "--seed", "3"});
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_NE(two.out.find("seed 3"), std::string::npos) << two.out;
  EXPECT_NE(two.out.find("matches won"), std::string::npos) << two.out;
  EXPECT_NE(two.out.find("win rate of level -1"), std::string::npos) << two.out;
  EXPECT_NE(two.out.find("Elo difference"), std::string::npos) << two.out;
  EXPECT_NE(two.err.find("[###"), std::string::npos);
  const CliRun robin = cli({"arena", "--levels=-2,-1,0", "--matches", "1", "--seed", "3"});  // three pairs
  ASSERT_EQ(robin.status, 0) << robin.err;
  EXPECT_NE(robin.out.find("level       -2      -1       0     won   rate"), std::string::npos) << robin.out;
}

TEST_F(Cli, BenchRatiosTakeTheMedianAndTheLeast) {
  const std::vector<TurnRatio> rows = {
      {4, "opening", 4320, 0.010, 0.500},  // 50x
      {4, "cluster", 2700, 0.020, 0.400},  // 20x
      {-4, "opening", 740, 0.002, 0.080},  // 40x
      {-4, "cluster", 1427, 0.010, 0.300}  // 30x
  };
  std::ostringstream out;
  printTurnRatios(out, rows, 3);
  EXPECT_NE(out.str().find("   -4  opening        740      2.000        80.0     40.0x         370000"),
            std::string::npos)
      << out.str();
  EXPECT_NE(out.str().find("median ratio 35.0x, least 20.0x"), std::string::npos) << out.str();
}

// Settings and history stay untouched when the form is told not to use files.
TEST_F(Cli, FormWithoutFilesReadsAndWritesNone) {
  writeFile("tarvik.cfg", "3 Random\r\n0\r\n0\r\n1\r\n2\r\nAda\r\n");
  TForm1 form;
  form.useFiles = false;
  start(form);
  EXPECT_EQ(form.Edit1.text, "Player1");
  EXPECT_FALSE(form.CheckBox1.checked);
  form.History(0);
  form.FormClose();
  EXPECT_FALSE(std::filesystem::exists("history.txt"));
  EXPECT_EQ(readFile("tarvik.cfg"), "3 Random\r\n0\r\n0\r\n1\r\n2\r\nAda\r\n");
  // The whole tool: a match to its end writes no history and no settings.
  const CliRun run = cli({"arena", "--levels=-1,-2", "--matches", "1", "--seed", "1"});
  EXPECT_EQ(run.status, 0);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++files;
  EXPECT_EQ(files, 1);
  EXPECT_EQ(readFile("tarvik.cfg"), "3 Random\r\n0\r\n0\r\n1\r\n2\r\nAda\r\n");
}

TEST_F(Cli, BadInputSaysWhatAndWhereAndWritesNothing) {
  Position noSide = openingPosition();
  for (int i = 9; i <= 16; ++i) noSide.disks[i].alive = false;
  save("good.json", openingPosition());
  save("noside.json", noSide);
  std::filesystem::create_directory("folder");
  writeFile("broken.json", "{\"turn\": 0,\n \"disks\": [}");
  const std::string good = positionToJson(openingPosition()).dump();
  auto edited = [&](const std::string& name, const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    writeFile(name, text);
    return name;
  };
  edited("nan.json", R"("x":"130")", R"("x":"nan")");
  edited("inf.json", R"("y":"90")", R"("y":1e99999)");
  edited("huge.json", R"("y":"90")", R"("y":"1e99999")");
  edited("turn.json", R"("turn":1)", R"("turn":2)");
  edited("fraction.json", R"("shotlost":[0,0])", R"("shotlost":[0.5,0])");
  edited("alive.json", R"("alive":true)", R"("alive":1)");
  edited("missing.json", R"("speed":"0",)", "");
  edited("short.json", R"({"x":"90","y":"90","speed":"0","angle":"0","alive":true},)", "");

  // Each error is one line that names the file or the argument at fault and
  // the value or field; where a library words the rest, its phrasing is not ours to pin.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> mentions;
  };
  const std::string aboveTheTop = std::to_string(kHighestLevel + 1);
  const Case cases[] = {
      {{"trial", "absent.json", "1", "0", "0"}, {"absent.json: cannot read: No such file"}},
      {{"trial", "folder", "1", "0", "0"}, {"folder: cannot read"}},
      {{"trial", "broken.json", "1", "0", "0"}, {"broken.json: invalid JSON", "line 2"}},
      {{"trial", "short.json", "1", "0", "0"}, {"short.json: disks: 15 disks, expected 16"}},
      {{"trial", "missing.json", "1", "0", "0"}, {"missing.json: disks[0]: missing \"speed\""}},
      {{"trial", "nan.json", "1", "0", "0"}, {"nan.json: disks[1].x: not a decimal number: \"nan\""}},
      {{"trial", "inf.json", "1", "0", "0"}, {"inf.json: invalid JSON", "1e99999"}},
      {{"trial", "huge.json", "1", "0", "0"}, {"huge.json: disks[0].y: beyond the range"}},
      {{"trial", "turn.json", "1", "0", "0"}, {"turn.json: turn: 2 is out of range 0..1"}},
      {{"trial", "fraction.json", "1", "0", "0"}, {"fraction.json: shotlost[0]: not a whole number"}},
      {{"trial", "alive.json", "1", "0", "0"}, {"alive.json: disks[0].alive: expected true or false"}},
      {{"trial", "good.json", "17", "0", "0"}, {"DISK", "17"}},
      {{"trial", "good.json", "0", "0", "0"}, {"DISK", "0"}},
      {{"trial", "good.json", "1", "2.5", "0"}, {"X", "2.5"}},
      {{"trial", "good.json", "1", "0", "1e3"}, {"Y", "1e3"}},
      {{"shot", "good.json", "--level", aboveTheTop}, {"--level", aboveTheTop}},
      {{"shot", "good.json", "--level", "-5"}, {"--level", "-5"}},
      {{"shot", "noside.json", "--level", "0"}, {"noside.json: side 1 has no disk on the board"}},
      {{"simulate", "good.json", "--shot", "17", "0", "0"}, {"--shot: disk 17 is out of range 1..16"}},
      {{"simulate", "good.json", "--shot", "0", "0", "0"}, {"--shot: disk 0 is out of range 1..16"}},
      {{"simulate", "good.json", "--shot", "9", "1.5", "0"}, {"--shot", "1.5"}},
      {{"simulate", "good.json", "--rnd", "9"}, {"--rnd", "9"}},
      {{"simulate", "good.json", "--rnd", "-1"}, {"--rnd", "-1"}},
      {{"arena", "--levels=-1," + aboveTheTop, "--matches", "1"}, {"--levels", aboveTheTop}},
      {{"arena", "--levels=-5,0", "--matches", "1"}, {"--levels", "-5"}},
      {{"arena", "--levels=-1", "--matches", "1"}, {"--levels: at least two levels"}},
      {{"arena", "--levels=-1,-1", "--matches", "1"}, {"--levels: a level is named twice"}},
      {{"arena", "--levels=-1,0", "--matches", "0"}, {"--matches", "0"}},
      {{"arena", "--levels=-1,0", "--matches", "-1"}, {"--matches", "-1"}},
      {{"arena", "--levels=-1,0", "--matches", "1", "--rnd", "-1"}, {"--rnd", "-1"}},
      {{"frobnicate"}, {"unknown command \"frobnicate\""}},
  };
  for (const Case& c : cases) {
    const CliRun run = cli(c.args);
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    EXPECT_EQ(run.status, 2) << what;
    EXPECT_EQ(run.out, "") << what;
    for (const std::string& part : c.mentions)
      EXPECT_NE(run.err.find(part), std::string::npos) << what << ": " << run.err;
    EXPECT_EQ(run.err.rfind("diskbattle-cli: ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

TEST_F(Cli, HelpOfEachCommandDocumentsIt) {
  const CliRun top = cli({"--help"});
  EXPECT_EQ(top.status, 0);
  for (const char* command : {"trial", "shot", "simulate", "arena", "merge", "ladder", "bench"}) {
    EXPECT_NE(top.out.find(command), std::string::npos) << command;
  }
  const CliRun shot = cli({"shot", "--help"});
  EXPECT_EQ(shot.status, 0);
  EXPECT_NE(shot.out.find("--level"), std::string::npos);
  EXPECT_NE(shot.out.find("sixteen objects in disk"), std::string::npos);
}

}  // namespace
