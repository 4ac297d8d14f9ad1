// The practice commands of the Game menu: take back, watch again, hint.
#include "form/Unit1.h"
#include "match/texts.h"

void TForm1::TakeBack1Click() {
  if (!canTakeBack()) return;
  const int computerShots = match.takeBack();
  setLastMessage(texts::takenBack(nameofplayer(match.state().turn), computerShots));
}

void TForm1::WatchAgain1Click() {
  if (!canWatchAgain()) return;
  match.startReplay();
  setLastMessage(texts::kWatching);
}

void TForm1::Hint1Click() {
  if (!canHint()) return;
  // The search runs off the window's thread; its end is handed back to that thread.
  match.startHint([this, post = desktop.post] {
    if (post) post([this] { showHint(); });
  });
  setLastMessage(texts::kLookingForHint);
}

void TForm1::showHint() {
  if (match.showFoundHint()) {
    setLastMessage(texts::kHintShown);
  }
}

void TForm1::enablePracticeItems() {
  TakeBack1.enabled = canTakeBack();
  WatchAgain1.enabled = canWatchAgain();
  Hint1.enabled = canHint();
}

void TForm1::replayEnded() { setLastMessage(texts::kWatched); }
