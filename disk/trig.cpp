/*
 * Keeps cosines and sines in a direct-mapped table per thread, so lookups need no lock; angles
 * that share a slot overwrite each other.
 */
#include "disk/trig.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The 80 bits of a long double: 64 of significand, 16 of sign and exponent.
struct AngleBits {
  std::uint64_t significand = 0;
  std::uint16_t exponent = 0;
  bool operator==(const AngleBits&) const = default;
};

// Takes only the ten value bytes, since padding may differ between equal angles.
AngleBits bitsOf(long double angle) {
  AngleBits b;
  std::memcpy(&b.significand, &angle, 8);
  std::memcpy(&b.exponent, reinterpret_cast<const char*>(&angle) + 8, 2);
  return b;
}

struct Entry {
  AngleBits key;
  // Without it, angle +0.0, whose bits are all zero, would match an unused entry.
  bool filled = false;
  CosSin value;
};

constexpr int kIndexBits = 14;
constexpr std::size_t kEntries = std::size_t{1} << kIndexBits;  // direct-mapped; 768 KiB a thread

}  // namespace

CosSin cosSin(long double angle) {
  thread_local std::vector<Entry> table(kEntries);
  const AngleBits key = bitsOf(angle);
  const std::uint64_t hash = (key.significand ^ (std::uint64_t{key.exponent} << 48)) * 0x9E3779B97F4A7C15ULL;
  Entry& e = table[hash >> (64 - kIndexBits)];
  // Comparing bits keeps 0 and -0 apart, whose sines differ in sign.
  if (!e.filled || !(e.key == key)) {
    e.key = key;
    e.filled = true;
    e.value = {std::cos(angle), std::sin(angle)};
  }
  return e.value;
}
