// The 5 ms tick, the shot input, and what the end of a battle or a match shows.
#include "form/Unit1.h"
#include "match/texts.h"

void TForm1::Timer1Timer() {
  if (held()) return;
  if (network) {
    network->tick();
    return;
  }
  if (!match.tick()) return;
  if (match.state().outcome.kind != MatchOutcome::kGoesOn) return;
  repaintWindow();
  if (match.state().comp[match.state().turn]) compturn();
}

void TForm1::Image1MouseDown(int X, int Y) {
  if (match.boardPressed()) return;
  if (!play::mayPickDisk(match, situation(), network && network->personMayShoot())) return;
  if (const int disk = match.diskAt(X, Y)) selected = disk;
}

void TForm1::Image1MouseMove(int X, int Y) {
  if (selected == 0) return;
  ProgressBar1.setPosition(play::dragBar(match.state().disks[selected], X, Y));
}

void TForm1::Image1MouseUp(int X, int Y) {
  ProgressBar1.setPosition(0);
  if (selected == 0) return;
  if (!network) {
    match.shoot(selected, X, Y);
  } else if (!network->shoot(selected, X, Y)) {
    setLastMessage(texts::kShotNotTaken);
  }
  selected = 0;
}

void TForm1::battleEnded(const MatchOutcome& outcome) {
  setLastMessage(texts::battleEnded(outcome, nameofplayer(outcome.winner)));
}

void TForm1::matchEnded(std::uint8_t winner) {
  endNames = {nameofplayer(0), nameofplayer(1)};
  // A network game's record is the host's, and the host starts the next match.
  if (network) return;
  History(winner);
  // What the player has set since the start is kept, so that the start-up's load brings it back.
  saveSettings();
  const std::optional<int> climb = levelToClimbTo(match.state(), winner);
  FormCreate();
  if (climb) setLastMessage(texts::withNextLevelUp(Lastmessage1.caption, *climb));
}
