#include "cli/arena.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include "cli/analyses.h"
#include "engine/shot_search.h"

namespace {

constexpr long double kZ95 = 1.959963984540054L;  // two-sided 95 % quantile of the normal distribution

// A match takes 7 battles at least and seldom 30; one still going after this many has fallen into a loop.
constexpr int kBattleLimit = 200;

std::string percent(long double p) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1Lf %%", 100 * p);
  return text;
}

std::string signedFixed(long double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.1Lf", v + 0.0L);  // an even score is +0.0, not -0.0
  return text;
}

Json realOrNull(const std::optional<long double>& v) { return v ? Json(formatReal(*v)) : Json(nullptr); }

std::string hex(std::uint64_t v) {
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
  return text;
}

// Folds the bits of a coordinate into a game's fingerprint.
std::uint64_t mixIn(std::uint64_t h, long double v) {
  int exponent = 0;
  const long double mantissa = std::frexp(std::fabs(v), &exponent);  // the value's bits, without the padding
  for (std::uint64_t part : {static_cast<std::uint64_t>(std::signbit(v)), static_cast<std::uint64_t>(exponent),
                             static_cast<std::uint64_t>(std::ldexp(mantissa, 64))}) {
    h = (h ^ part) * 0x100000001B3ULL + 0x9E3779B97F4A7C15ULL;
  }
  return h;
}

}  // namespace

std::optional<WinStats> winStats(int wins, int losses) {
  const int n = wins + losses;
  if (n == 0) return std::nullopt;
  WinStats s;
  const long double p = static_cast<long double>(wins) / n;
  const long double z2 = kZ95 * kZ95;
  const long double scale = 1 + z2 / n;
  const long double centre = (p + z2 / (2 * n)) / scale;
  const long double half = kZ95 * std::sqrt(p * (1 - p) / n + z2 / (4.0L * n * n)) / scale;
  s.rate = p;
  s.low = centre - half;
  s.high = centre + half;
  if (wins > 0 && losses > 0) {
    s.elo = -400 * std::log10(1 / p - 1);
    // The slope of the Elo curve at p times the 95 % error of p.
    s.eloError = kZ95 * 400 / (std::numbers::ln10_v<long double> * std::sqrt(n * p * (1 - p)));
  }
  return s;
}

void addMatches(PairResult& sum, const PairResult& more) {
  sum.matches += more.matches;
  sum.unfinished += more.unfinished;
  sum.draws += more.draws;
  for (int i = 0; i < 2; ++i) {
    sum.wins[i] += more.wins[i];
    sum.battles[i] += more.battles[i];
    sum.shots[i] += more.shots[i];
  }
  sum.games.insert(more.games.begin(), more.games.end());
}

bool replaysGames(int levelA, int levelB, int rnd) {
  return rnd == 0 && choosesByPositionAlone(levelA) && choosesByPositionAlone(levelB);
}

PairResult playMatch(int levelA, int levelB, int match, int rnd, std::uint64_t seed, bool searchOnAllCores,
                     const ArenaProgress& progress) {
  PairResult result;
  result.levels[0] = levelA;
  result.levels[1] = levelB;
  result.matches = 1;
  const bool repeatable = replaysGames(levelA, levelB, rnd);
  // A match of its own whose start-up takes seed number `match` of the run's
  // replay sequence, as a match start in a game that played the matches before would.
  const auto game = startToolMatch(seed, static_cast<std::uint64_t>(match));
  const int sideOfA = match % 2;
  auto levelIndex = [&](int side) { return side == sideOfA ? 0 : 1; };
  MatchOptions options;
  options.comp[0] = options.comp[1] = true;
  options.skill[0] = static_cast<std::int8_t>(sideOfA == 0 ? levelA : levelB);
  options.skill[1] = static_cast<std::int8_t>(sideOfA == 0 ? levelB : levelA);
  options.rndfactor = rnd;
  game->start(options);
  SearchOptions search;
  search.allCores = searchOnAllCores;
  const MatchState& state = game->state();
  std::set<std::tuple<int, int, int>> battleStarts{{state.row[0], state.row[1], state.turn}};
  std::uint64_t fingerprint = state.turn;
  int battles = 0;
  for (;;) {
    // Every tick that finds the disks at rest asks the battle rules; while the
    // battle goes on the computer to move fires at once.
    if (!game->tick()) continue;
    if (state.outcome.kind == MatchOutcome::kGoesOn) {
      const ShotChoice shot = game->computerChoice(state.skill[state.turn], search);
      game->shoot(shot.disk, shot.x, shot.y);
    }
    if (repeatable) {
      for (const TShar& d : state.disks) fingerprint = mixIn(mixIn(fingerprint, d.x), d.y);
    }
    const MatchOutcome outcome = state.outcome;
    if (outcome.kind == MatchOutcome::kGoesOn) {
      ++result.shots[levelIndex(state.turn)];
      continue;
    }
    ++battles;
    if (outcome.kind == MatchOutcome::kDrawnBattle) {
      ++result.draws;
    } else {
      ++result.battles[levelIndex(outcome.winner)];
    }
    if (outcome.kind == MatchOutcome::kMatchWon) {
      ++result.wins[levelIndex(outcome.winner)];
      if (repeatable) result.games[fingerprint] = levelIndex(outcome.winner);
      return result;
    }
    // Without chance a battle that starts as an earlier one did plays the same
    // again, and the match would never end. Levels that draw numbers can still
    // fall into a loop of battles won in turn when nothing bends the shots.
    if ((repeatable && !battleStarts.insert({state.row[0], state.row[1], state.turn}).second) ||
        battles == kBattleLimit) {
      ++result.unfinished;
      if (repeatable) result.games[fingerprint] = -1;
      return result;
    }
    if (progress) progress(battles);
  }
}

Shard parseShard(const std::string& text) {
  int index = 0, count = 0;
  char slash = 0;
  std::istringstream in(text);
  if (!(in >> index >> slash >> count) || slash != '/' || !in.eof() || index < 1 || index > count) {
    throw InputError("--shard: \"" + text + "\" is not K/N with 1 <= K <= N");
  }
  return {index, count};
}

ArenaRun playArena(const std::vector<int>& levels, int matches, int rnd, std::uint64_t seed, std::ostream& progress,
                   int jobs, Shard shard) {
  ArenaRun run{levels, matches, rnd, seed, shard, {}};
  // Match k of pair p is match number p * matches + k of the run; shard K takes those that leave K - 1 over N.
  struct Task {
    int pair, match;
  };
  std::vector<Task> tasks;
  for (std::size_t a = 0; a < levels.size(); ++a) {
    for (std::size_t b = a + 1; b < levels.size(); ++b) {
      const int pair = static_cast<int>(run.pairs.size());
      PairResult& p = run.pairs.emplace_back();
      p.levels[0] = levels[a];
      p.levels[1] = levels[b];
      for (int k = 0; k < matches; ++k) {
        if ((static_cast<long>(pair) * matches + k) % shard.count == shard.index - 1) tasks.push_back({pair, k});
      }
    }
  }
  const int total = static_cast<int>(tasks.size());
  std::vector<PairResult> results(tasks.size());
  std::atomic<int> next{0};
  std::mutex shown;
  int done = 0;
  constexpr int kWidth = 30;
  auto show = [&](const Task& task, int battles) {
    const int filled = total == 0 ? kWidth : done * kWidth / total;
    const PairResult& p = run.pairs[static_cast<std::size_t>(task.pair)];
    progress << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
             << std::string(static_cast<std::size_t>(kWidth - filled), '.') << "] " << done << "/" << total
             << " matches, level " << p.levels[0] << " against " << p.levels[1];
    if (battles > 0)
      progress << ", battle " << battles + 1 << "   ";
    else
      progress << "              ";
    progress.flush();
  };
  // Each thread plays whole matches on forms of its own; results go by match, so the order of play does not matter.
  auto work = [&] {
    for (int t; (t = next++) < total;) {
      const Task& task = tasks[static_cast<std::size_t>(t)];
      const PairResult& p = run.pairs[static_cast<std::size_t>(task.pair)];
      results[static_cast<std::size_t>(t)] =
          playMatch(p.levels[0], p.levels[1], task.match, rnd, seed, jobs == 1, [&](int battles) {
            const std::lock_guard lock(shown);
            show(task, battles);
          });
      const std::lock_guard lock(shown);
      ++done;
      show(task, 0);
    }
  };
  {
    std::vector<std::jthread> threads;
    for (int j = 1; j < std::min(jobs, total); ++j) threads.emplace_back(work);
    work();
  }
  for (std::size_t t = 0; t < tasks.size(); ++t)
    addMatches(run.pairs[static_cast<std::size_t>(tasks[t].pair)], results[t]);
  progress << "\n";
  return run;
}

namespace {

void printPair(std::ostream& out, const PairResult& p) {
  char line[160];
  const std::string a = "level " + std::to_string(p.levels[0]);
  const std::string b = "level " + std::to_string(p.levels[1]);
  std::snprintf(line, sizeof line, "%-14s %10s %10s\n", "", a.c_str(), b.c_str());
  out << line;
  std::snprintf(line, sizeof line, "%-14s %10d %10d\n", "matches won", p.wins[0], p.wins[1]);
  out << line;
  std::snprintf(line, sizeof line, "%-14s %10d %10d\n", "battles won", p.battles[0], p.battles[1]);
  out << line;
  std::snprintf(line, sizeof line, "%-14s %10ld %10ld\n", "shots", p.shots[0], p.shots[1]);
  out << line;
  out << "drawn battles " << p.draws << ", unfinished matches " << p.unfinished << "\n";
  if (!p.games.empty()) out << "distinct games " << p.games.size() << "\n";
  const auto s = winStats(p.wins[0], p.wins[1]);
  if (!s) {
    out << "no finished match\n";
    return;
  }
  out << "win rate of " << a << ": " << percent(s->rate) << " (95 % interval " << percent(s->low) << " .. "
      << percent(s->high) << ")\n";
  if (s->elo) {
    out << "Elo difference: " << signedFixed(*s->elo) << " +/- " << std::to_string(std::lround(*s->eloError)) << "\n";
  } else {
    out << "Elo difference: unbounded, " << (p.wins[0] > 0 ? a : b) << " won every finished match\n";
  }
}

}  // namespace

void printArena(std::ostream& out, const ArenaRun& run) {
  out << "random factor " << run.rnd << ", seed " << run.seed << ", " << run.matches
      << (run.levels.size() == 2 ? " matches" : " matches a pair") << ", sides swapped every match";
  if (run.shard.count > 1) out << ", shard " << run.shard.index << "/" << run.shard.count;
  out << "\n";
  if (run.pairs.size() == 1) {
    printPair(out, run.pairs[0]);
    return;
  }
  // A round robin: row level's matches won - lost against each column level.
  char cell[32];
  out << "level ";
  for (int level : run.levels) {
    std::snprintf(cell, sizeof cell, "%8d", level);
    out << cell;
  }
  out << "     won   rate\n";
  for (std::size_t r = 0; r < run.levels.size(); ++r) {
    std::snprintf(cell, sizeof cell, "%5d ", run.levels[r]);
    out << cell;
    int won = 0, lost = 0;
    for (std::size_t c = 0; c < run.levels.size(); ++c) {
      std::string text = "-";
      for (const PairResult& p : run.pairs) {
        for (int side = 0; side < 2; ++side) {
          if (p.levels[side] == run.levels[r] && p.levels[1 - side] == run.levels[c] && r != c) {
            text = std::to_string(p.wins[side]) + "-" + std::to_string(p.wins[1 - side]);
            won += p.wins[side];
            lost += p.wins[1 - side];
          }
        }
      }
      std::snprintf(cell, sizeof cell, "%8s", text.c_str());
      out << cell;
    }
    const auto s = winStats(won, lost);
    std::snprintf(cell, sizeof cell, "%8d %8s\n", won, s ? percent(s->rate).c_str() : "-");
    out << cell;
  }
  for (const PairResult& p : run.pairs) {
    if (p.games.empty()) continue;
    out << "level " << p.levels[0] << " against " << p.levels[1] << ": " << p.matches << " matches, " << p.games.size()
        << " distinct games, " << p.unfinished << " unfinished\n";
  }
}

Json arenaJson(const ArenaRun& run) {
  Json pairs = Json::array();
  for (const PairResult& p : run.pairs) {
    Json pair{{"levels", {p.levels[0], p.levels[1]}},    {"matches", p.matches},
              {"wins", {p.wins[0], p.wins[1]}},          {"unfinished", p.unfinished},
              {"battles", {p.battles[0], p.battles[1]}}, {"draws", p.draws},
              {"shots", {p.shots[0], p.shots[1]}}};
    if (replaysGames(p.levels[0], p.levels[1], run.rnd)) {
      Json games = Json::array();
      for (const auto& [fingerprint, winner] : p.games) {
        games.push_back(
            {{"fingerprint", hex(fingerprint)}, {"winner", winner < 0 ? Json(nullptr) : Json(p.levels[winner])}});
      }
      pair["games"] = std::move(games);
    }
    const auto s = winStats(p.wins[0], p.wins[1]);
    pair["win_rate"] = s ? Json(formatReal(s->rate)) : Json(nullptr);
    pair["win_rate_low"] = s ? Json(formatReal(s->low)) : Json(nullptr);
    pair["win_rate_high"] = s ? Json(formatReal(s->high)) : Json(nullptr);
    pair["elo"] = realOrNull(s ? s->elo : std::nullopt);
    pair["elo_error"] = realOrNull(s ? s->eloError : std::nullopt);
    pairs.push_back(std::move(pair));
  }
  Json json{{"levels", run.levels}, {"matches", run.matches}, {"rnd", run.rnd}, {"seed", run.seed}};
  if (run.shard.count > 1) json["shard"] = std::to_string(run.shard.index) + "/" + std::to_string(run.shard.count);
  json["pairs"] = std::move(pairs);
  return json;
}

ArenaRun readArenaJson(const std::string& text, const std::string& where) {
  try {
    const Json json = Json::parse(text);
    ArenaRun run;
    run.levels = json.at("levels").get<std::vector<int>>();
    run.matches = json.at("matches").get<int>();
    run.rnd = json.at("rnd").get<int>();
    run.seed = json.at("seed").get<std::uint64_t>();
    if (json.contains("shard")) run.shard = parseShard(json["shard"].get<std::string>());
    const std::size_t n = run.levels.size();
    if (json.at("pairs").size() != n * (n - 1) / 2) throw InputError("a pair is missing or extra");
    for (const Json& pair : json.at("pairs")) {
      PairResult& p = run.pairs.emplace_back();
      p.matches = pair.at("matches").get<int>();
      p.unfinished = pair.at("unfinished").get<int>();
      p.draws = pair.at("draws").get<int>();
      for (int i = 0; i < 2; ++i) {
        p.levels[i] = pair.at("levels").at(i).get<int>();
        p.wins[i] = pair.at("wins").at(i).get<int>();
        p.battles[i] = pair.at("battles").at(i).get<int>();
        p.shots[i] = pair.at("shots").at(i).get<long>();
      }
      if (pair.contains("games")) {
        for (const Json& game : pair["games"]) {
          const Json& winner = game.at("winner");
          p.games[std::stoull(game.at("fingerprint").get<std::string>(), nullptr, 16)] =
              winner.is_null() ? -1 : (winner.get<int>() == p.levels[0] ? 0 : 1);
        }
      }
    }
    return run;
  } catch (const Json::exception& e) {
    // The library's message starts with its own tag in brackets.
    std::string message = e.what();
    if (const auto end = message.find("] "); end != std::string::npos) message.erase(0, end + 2);
    throw InputError(where + ": not an arena's JSON: " + message);
  } catch (const InputError& e) {
    throw InputError(where + ": " + e.what());
  }
}

ArenaRun readArenaFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  if (!file || !(text << file.rdbuf())) throw InputError(path + ": cannot read: " + std::strerror(errno));
  return readArenaJson(text.str(), path);
}

ArenaRun mergeShards(const std::vector<ArenaRun>& shards, const std::vector<std::string>& names) {
  ArenaRun whole = shards.at(0);
  whole.shard = {};
  std::set<int> seen;
  for (std::size_t i = 0; i < shards.size(); ++i) {
    const ArenaRun& s = shards[i];
    if (s.levels != whole.levels || s.matches != whole.matches || s.rnd != whole.rnd || s.seed != whole.seed) {
      throw InputError(names[i] + ": another run than " + names[0] + " (levels, matches, rnd or seed differ)");
    }
    if (s.shard.count != shards[0].shard.count) {
      throw InputError(names[i] + ": split in " + std::to_string(s.shard.count) + " shards, " + names[0] + " in " +
                       std::to_string(shards[0].shard.count));
    }
    if (!seen.insert(s.shard.index).second) {
      throw InputError(names[i] + ": shard " + std::to_string(s.shard.index) + " is given twice");
    }
    if (i > 0) {
      for (std::size_t p = 0; p < whole.pairs.size(); ++p) addMatches(whole.pairs[p], s.pairs[p]);
    }
  }
  if (static_cast<int>(seen.size()) != shards[0].shard.count) {
    for (int k = 1;; ++k) {
      if (!seen.contains(k)) {
        throw InputError("shard " + std::to_string(k) + "/" + std::to_string(shards[0].shard.count) + " is missing");
      }
    }
  }
  return whole;
}
