// Arbitrary bytes as a position file: read into a position or refused with a
// message; a position with disks on both sides is then given to level 5, whose
// choice must be a disk of the side to move, jammed and coincident disks and
// all (the fuzzer's time-out catches a search that runs away).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/shot_search.h"
#include "engine/trial_rules.h"
#include "positions/position_json.h"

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

    bool onBoard[2] = {false, false};
    for (int i = 1; i <= 16; ++i) onBoard[sideOfDisk(i)] = onBoard[sideOfDisk(i)] || p.disks[i].alive;
    if (onBoard[0] && onBoard[1]) {
      SearchOptions options;
      options.allCores = false;
      options.rules.rndfactor = static_cast<int>(size % 9);
      options.rules.rndcomponly = size % 2 == 1;
      options.rules.comp[1 - p.turn] = false;
      Generator random;
      const ShotChoice choice = chooseShot(p, kMasterLevel, random, options);
      if (choice.disk < 1 || choice.disk > 16 || sideOfDisk(choice.disk) != p.turn) __builtin_trap();
      if (random.draws() != 0) __builtin_trap();
    }
  } catch (const InputError&) {
  }
  return 0;
}
