// The practice commands of the Game menu.
#include "form/Unit1.h"

void TForm1::TakeBack1Click() {
  if (!practice.canTakeBack(*this)) return;
  const int computerShots = practice.takeBack(*this);
  std::string message = "You have taken back the last shot of " + nameofplayer(turn);
  if (computerShots > 0) message += " and the computer's reply";
  setLastMessage(message);
}

void TForm1::WatchAgain1Click() {
  if (!practice.canWatchAgain(*this)) return;
  practice.startReplay(*this);
  setLastMessage("Watching the last shot again; press on the board to stop");
}

void TForm1::Hint1Click() {
  if (!practice.canHint(*this)) return;
  // The search runs off the window's thread; its end is handed back to that thread.
  practice.startHint(*this, [this, post = desktop.post] {
    if (post) post([this] { showHint(); });
  });
  setLastMessage("Looking for a good shot...");
}

void TForm1::showHint() {
  if (practice.showFoundHint()) {
    setLastMessage("Hint: press on the disk the arrow goes through, drag to the arrow's tail and release");
  }
}

void TForm1::enablePracticeItems() {
  TakeBack1.enabled = practice.canTakeBack(*this);
  WatchAgain1.enabled = practice.canWatchAgain(*this);
  Hint1.enabled = practice.canHint(*this);
}
