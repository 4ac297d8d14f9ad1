// The practice commands of the Game menu: take back, watch again, hint.
#include "form/Unit1.h"

void TForm1::TakeBack1Click() {
  if (!canTakeBack()) return;
  const int computerShots = match.takeBack();
  std::string message = "You have taken back the last shot of " + nameofplayer(match.state().turn);
  if (computerShots > 0) message += " and the computer's reply";
  setLastMessage(message);
}

void TForm1::WatchAgain1Click() {
  if (!canWatchAgain()) return;
  match.startReplay();
  setLastMessage("Watching the last shot again; press on the board to stop");
}

void TForm1::Hint1Click() {
  if (!canHint()) return;
  // The search runs off the window's thread; its end is handed back to that thread.
  match.startHint([this, post = desktop.post] {
    if (post) post([this] { showHint(); });
  });
  setLastMessage("Looking for a good shot...");
}

void TForm1::showHint() {
  if (match.showFoundHint()) {
    setLastMessage("Hint: press on the disk the arrow goes through, drag to the arrow's tail and release");
  }
}

void TForm1::enablePracticeItems() {
  TakeBack1.enabled = canTakeBack();
  WatchAgain1.enabled = canWatchAgain();
  Hint1.enabled = canHint();
}
