// Cosine and sine of an angle, remembered: the same directions come back again
// and again (rows of disks struck head-on, the candidate directions of the
// computer), and range reduction makes each fresh pair cost thousands of cycles.
#pragma once

struct CosSin {
  long double cos;
  long double sin;
};

// Exactly std::cos(angle) and std::sin(angle).
CosSin cosSin(long double angle);
