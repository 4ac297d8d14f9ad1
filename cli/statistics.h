// Win rates and what they say about the levels: the Wilson interval, the Elo
// difference and its error, all at 95 % confidence.
#pragma once

#include <numbers>
#include <optional>

// The two-sided 95 % quantile of the normal distribution.
inline constexpr long double kZ95 = 1.959963984540054L;
// Elo points per natural unit of the logistic curve: 10^(Elo / 400) = e^(natural).
inline constexpr long double kEloPerNatural = 400 / std::numbers::ln10_v<long double>;

// Level A's share of the finished matches, with its 95 % Wilson interval, and
// the Elo difference it implies with its 95 % error (none when one level won every match).
struct WinStats {
  long double rate = 0, low = 0, high = 0;
  std::optional<long double> elo, eloError;
};
std::optional<WinStats> winStats(int wins, int losses);
