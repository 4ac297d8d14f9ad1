#include "cli/arena.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <set>
#include <string>
#include <tuple>

#include "cli/analyses.h"
#include "engine/shot_search.h"

namespace {

constexpr long double kZ95 = 1.959963984540054L;  // two-sided 95 % quantile of the normal distribution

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

PairResult playPair(int levelA, int levelB, int matches, int rnd, std::uint64_t seed, const ArenaProgress& progress) {
  PairResult result;
  result.levels[0] = levelA;
  result.levels[1] = levelB;
  const bool repeatable = rnd == 0 && choosesByPositionAlone(levelA) && choosesByPositionAlone(levelB);
  const auto form = startToolForm(seed);
  int sideOfA = 0;
  auto levelIndex = [&](int side) { return side == sideOfA ? 0 : 1; };
  // Every tick that finds the disks at rest stops the timer and asks the
  // battle rules; while the battle goes on the computer to move fires at once.
  bool rested = false;
  form->Timer1.onEnabledChanged = [&](bool on) { rested = rested || !on; };
  for (int match = 0; match < matches; ++match) {
    sideOfA = match % 2;
    form->CheckBox1.checked = form->CheckBox2.checked = true;
    form->TrackBar1.setPosition(sideOfA == 0 ? levelA : levelB);
    form->TrackBar2.setPosition(sideOfA == 0 ? levelB : levelA);
    form->TBRnd1.setPosition(rnd);
    form->newgame();
    ++result.matches;
    std::set<std::tuple<int, int, int>> battleStarts{{form->row[0], form->row[1], form->turn}};
    int battles = 0;
    for (;;) {
      rested = false;
      form->Timer1Timer();
      if (!rested) continue;
      const TForm1::TOutcome outcome = form->outcome;
      if (outcome.kind == TForm1::TOutcome::kGoesOn) {
        ++result.shots[levelIndex(form->turn)];
        continue;
      }
      ++battles;
      if (outcome.kind == TForm1::TOutcome::kDrawnBattle) {
        ++result.draws;
      } else {
        ++result.battles[levelIndex(outcome.winner)];
      }
      if (outcome.kind == TForm1::TOutcome::kMatchWon) {
        ++result.wins[levelIndex(outcome.winner)];
        break;
      }
      // Without chance a battle that starts as an earlier one did plays the same
      // again, and the match would never end.
      if (repeatable && !battleStarts.insert({form->row[0], form->row[1], form->turn}).second) {
        ++result.unfinished;
        break;
      }
      if (progress) progress(match, battles);
    }
    if (progress) progress(match + 1, 0);
  }
  return result;
}

ArenaRun playArena(const std::vector<int>& levels, int matches, int rnd, std::uint64_t seed, std::ostream& progress) {
  ArenaRun run{levels, matches, rnd, seed, {}};
  int pairCount = 0;
  for (std::size_t a = 0; a < levels.size(); ++a) pairCount += static_cast<int>(levels.size() - a - 1);
  const int total = pairCount * matches;
  constexpr int kWidth = 30;
  for (std::size_t a = 0; a < levels.size(); ++a) {
    for (std::size_t b = a + 1; b < levels.size(); ++b) {
      const int before = static_cast<int>(run.pairs.size()) * matches;
      auto show = [&](int matchesDone, int battles) {
        const int done = before + matchesDone;
        const int filled = total == 0 ? kWidth : done * kWidth / total;
        progress << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] " << done << "/"
                 << total << " matches, level " << levels[a] << " against " << levels[b];
        if (battles > 0)
          progress << ", battle " << battles + 1 << "   ";
        else
          progress << "              ";
        progress.flush();
      };
      show(0, 0);
      run.pairs.push_back(playPair(levels[a], levels[b], matches, rnd, seed, show));
    }
  }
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
      << (run.levels.size() == 2 ? " matches" : " matches a pair") << ", sides swapped every match\n";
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
}

Json arenaJson(const ArenaRun& run) {
  Json pairs = Json::array();
  for (const PairResult& p : run.pairs) {
    Json pair{{"levels", {p.levels[0], p.levels[1]}},    {"matches", p.matches},
              {"wins", {p.wins[0], p.wins[1]}},          {"unfinished", p.unfinished},
              {"battles", {p.battles[0], p.battles[1]}}, {"draws", p.draws},
              {"shots", {p.shots[0], p.shots[1]}}};
    const auto s = winStats(p.wins[0], p.wins[1]);
    pair["win_rate"] = s ? Json(formatReal(s->rate)) : Json(nullptr);
    pair["win_rate_low"] = s ? Json(formatReal(s->low)) : Json(nullptr);
    pair["win_rate_high"] = s ? Json(formatReal(s->high)) : Json(nullptr);
    pair["elo"] = realOrNull(s ? s->elo : std::nullopt);
    pair["elo_error"] = realOrNull(s ? s->eloError : std::nullopt);
    pairs.push_back(std::move(pair));
  }
  return Json{{"levels", run.levels}, {"matches", run.matches}, {"rnd", run.rnd}, {"seed", run.seed}, {"pairs", pairs}};
}
