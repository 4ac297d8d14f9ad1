// The random deviation of a shot: released L px from its disk's centre, a
// shot turns by one of round(L / 10) equally likely angles (none when that is
// 0), the more the greater the game's random factor.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

inline constexpr Real kLengthCap = 72.0;      // pixels of drag that still add strength
inline constexpr Real kSpeedDivisor = 10.0;   // drag pixels per pixel-per-tick of speed
inline constexpr Real kSpreadDivisor = 10.0;  // drag pixels per possible deviation value
inline constexpr Real kCentreDivisor = 20.0;  // centres the deviation values on zero
inline constexpr Real kDeviationDivisor = 300.0;

// How many values the deviation of a shot released `length` px away can take:
// a draw of Random(n) picks one (0 when n is 0).
inline int deviationValues(Real length) { return static_cast<int>(std::lrint(length / kSpreadDivisor)); }

// The direction of a shot aimed at `angle` after the deviation drawn as `r`;
// the uncapped length widens the deviation of a long drag.
inline Real deviatedAngle(Real angle, Real length, int r, int rndfactor) {
  return ((r - length / kCentreDivisor) * std::numbers::pi_v<Real> * rndfactor) / kDeviationDivisor + angle;
}

// The speed, px per tick, of a shot released `length` px away.
inline Real shotSpeed(Real length) { return std::min(length, kLengthCap) / kSpeedDivisor; }
