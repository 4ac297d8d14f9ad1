/*
 * Renders an arena run as text on the stream the caller passes. While matches are being played,
 * ProgressBar rewrites a single line from each ArenaProgress it is given; finish has to follow the
 * last show, or later output lands on the bar's line. Once the run is done, printArena picks the
 * layout: a detailed table for a single pair, a grid of levels otherwise. Both layouts take their
 * win rates from winStats and have a fallback for when it returns no result.
 */
#include "cli/arena_text.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "cli/statistics.h"

void ProgressBar::show(const ArenaProgress& progress) {
  constexpr int kWidth = 30;
  // Integer division rounds down, so 7 of 20 matches fill 7 * 30 / 20 = 10 cells, and the bar is
  // full only when done reaches total. A total of 0 draws a full bar instead of dividing by zero.
  const int filled = progress.total == 0 ? kWidth : progress.done * kWidth / progress.total;
  out_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(kWidth - filled), '.') << "] " << progress.done << "/" << progress.total
       << " matches, level " << progress.levels[0] << " against " << progress.levels[1];
  // A carriage return moves the cursor without erasing, so the blanks in both branches cover the
  // end of a longer line drawn before.
  if (progress.battles > 0)
    out_ << ", battle " << progress.battles + 1 << "   ";
  else
    out_ << "              ";
  out_.flush();
}

void ProgressBar::finish() { out_ << "\n"; }

namespace {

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
    // The error is read without a check of its own: winStats has to set eloError whenever it sets
    // elo.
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
        // A pair is stored once but belongs in two rows, so both ways round are tried: levels 3
        // and 1 with wins 12 and 8 give 12-8 in row 3 and 8-12 in row 1.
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
    // The string from percent is a temporary that lives until the end of this statement, so its
    // c_str() stays valid while snprintf reads it.
    std::snprintf(cell, sizeof cell, "%8d %8s\n", won, s ? percent(s->rate).c_str() : "-");
    out << cell;
  }
  for (const PairResult& p : run.pairs) {
    if (p.games.empty()) continue;
    out << "level " << p.levels[0] << " against " << p.levels[1] << ": " << p.matches << " matches, " << p.games.size()
        << " distinct games, " << p.unfinished << " unfinished\n";
  }
}
