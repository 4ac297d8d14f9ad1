// The end of a battle and of a match.
#include "form/Unit1.h"

bool TForm1::endtest() {
  battlelost[0] += shotlost[0];
  battlelost[1] += shotlost[1];
  outcome = {TOutcome::kGoesOn, 0};
  if (battlelost[0] + battlelost[1] == 2 * 8) {
    // Both lines died in the same shot: the battle is replayed from the same rows.
    setLastMessage("All soljers have died in the batle :( Try again!");
    outcome.kind = TOutcome::kDrawnBattle;
  } else if (battlelost[1] == 8) {
    setLastMessage(nameofplayer(0) + " have wone last batle!");
    outcome = {TOutcome::kBattleWon, 0};
    turn = 1;
    row[0] += 1;
    if (row[0] == row[1]) row[1] += 1;
  } else if (battlelost[0] == 8) {
    setLastMessage(nameofplayer(1) + " have wone last batle!");
    outcome = {TOutcome::kBattleWon, 1};
    turn = 0;
    row[1] -= 1;
    if (row[1] == row[0]) row[0] -= 1;
  } else {
    return false;
  }
  if (row[0] >= 1 && row[1] <= 8) {
    Button1Click();
    return true;
  }
  outcome.kind = TOutcome::kMatchWon;
  History(row[0] < 1 ? 1 : 0);
  FormCreate();
  return true;
}
