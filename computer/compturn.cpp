// The computer's turn: the level chooses how the shot is found.
#include <cmath>

#include "match/random.h"
#include "form/Unit1.h"

void TForm1::compturn() {
  const int level = skill[turn];
  switch (level) {
    case -4:
    case -3:
      coolcomp3(static_cast<std::int8_t>(level));
      return;
    case -2:
      coolcomp2();
      return;
    case -1:
      coolcomp1();
      return;
    case 0:
      break;
    default:
      fuckingcoolcomp(static_cast<std::int8_t>(level));
      return;
  }
  // Level 0, the random shooter: a random own disk shot straight at a random opponent disk.
  do {
    selected = 8 * turn + Random(8) + 1;
  } while (!shars[selected]->alive);
  int target = 0;
  do {
    target = 8 * (1 - turn) + Random(8) + 1;
  } while (!shars[target]->alive);
  const TShar& own = *shars[selected];
  const TShar& aim = *shars[target];
  // The release point lies beyond the own disk, a fifth of the distance between the two.
  const int X = static_cast<int>(std::lrint(own.x - (aim.x - own.x) / 5.0L));
  const int Y = static_cast<int>(std::lrint(own.y - (aim.y - own.y) / 5.0L));
  Image1MouseUp(X, Y);
}
