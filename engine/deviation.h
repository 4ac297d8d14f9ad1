// The random deviation of a shot: released L px from its disk's centre, a
// shot turns by one of round(L / 10) equally likely angles (none when that is
// 0), the more the greater the game's random factor.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

inline constexpr long double kLengthCap = 72.0L;      // pixels of drag that still add strength
inline constexpr long double kSpeedDivisor = 10.0L;   // drag pixels per pixel-per-tick of speed
inline constexpr long double kSpreadDivisor = 10.0L;  // drag pixels per possible deviation value
inline constexpr long double kCentreDivisor = 20.0L;  // centres the deviation values on zero
inline constexpr long double kDeviationDivisor = 300.0L;

// How many values the deviation of a shot released `length` px away can take:
// a draw of Random(n) picks one (0 when n is 0).
inline int deviationValues(long double length) { return static_cast<int>(std::lrint(length / kSpreadDivisor)); }

// The direction of a shot aimed at `angle` after the deviation drawn as `r`;
// the uncapped length widens the deviation of a long drag.
inline long double deviatedAngle(long double angle, long double length, int r, int rndfactor) {
  return ((r - length / kCentreDivisor) * std::numbers::pi_v<long double> * rndfactor) / kDeviationDivisor + angle;
}

// The speed, px per tick, of a shot released `length` px away.
inline long double shotSpeed(long double length) { return std::min(length, kLengthCap) / kSpeedDivisor; }
