#include "cli/statistics.h"

#include <cmath>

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
    // The slope of the Elo curve at p times the 95 % error of p, in this order of
    // operations so that the printed error keeps its last digit.
    s.eloError = kZ95 * 400 / (std::numbers::ln10_v<long double> * std::sqrt(n * p * (1 - p)));
  }
  return s;
}
