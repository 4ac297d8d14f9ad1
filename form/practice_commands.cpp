// The practice commands of the Game menu: take back, watch again, hint.
#include "form/Unit1.h"
#include "match/texts.h"

void TForm1::TakeBack1Click() {
  if (!commands().takeBack) return;
  const int computerShots = match.takeBack();
  setLastMessage(texts::takenBack(nameofplayer(match.state().turn), computerShots));
}

void TForm1::WatchAgain1Click() {
  if (!commands().watchAgain) return;
  match.startReplay();
  setLastMessage(texts::kWatching);
}

void TForm1::Hint1Click() {
  if (!commands().hint) return;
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
  const play::Commands now = commands();
  TakeBack1.enabled = now.takeBack;
  WatchAgain1.enabled = now.watchAgain;
  Hint1.enabled = now.hint;
}

play::Situation TForm1::situation() const {
  play::Situation s;
  if (network) s.network = network->hosting() ? play::Situation::Network::kHosting : play::Situation::Network::kGuest;
  s.thinking = thinking();
  return s;
}

void TForm1::replayEnded() { setLastMessage(texts::kWatched); }
