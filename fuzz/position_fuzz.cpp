// Arbitrary bytes as a position file: read into a position or refused with a message.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/position_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const Position p = parsePosition(std::string(reinterpret_cast<const char*>(data), size), "input");
    // A position that was accepted holds only finite numbers and reads back to itself.
    for (int i = 1; i <= 16; ++i) {
      const DiskState& d = p.disks[i];
      if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.speed) || !std::isfinite(d.angle)) {
        __builtin_trap();
      }
    }
    const Position again = parsePosition(positionToJson(p).dump(), "again");
    if (positionToJson(again).dump() != positionToJson(p).dump()) __builtin_trap();
  } catch (const InputError&) {
  }
  return 0;
}
