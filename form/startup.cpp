// Program start, match start, display names and the side to move.
#include "form/Unit1.h"
#include "match/texts.h"

void TForm1::FormCreate() {
  match.generator().randomize();
  selected = 0;
  // The disks of an ended match are shown in black until their battle is set up.
  diskColors.fill(0);
  loadSettings();
  newgame();
  repaintWindow();
  AutoSize = true;
  setLastMessageWithFileTrouble(texts::loaded(timeOfDayText()));
}

void TForm1::newgame() { startMatch(play::localMatch(settings())); }

void TForm1::startMatch(const MatchOptions& options) {
  stopThinking();
  selected = 0;
  paintBackground();
  match.start(options);
}

std::string TForm1::nameofplayer(std::uint8_t side) const {
  if (network) return network->nameOf(side);
  const MatchState& m = match.state();
  return displayName(side, m.comp[side], m.skill[side], side != 0 ? Edit2.text : Edit1.text);
}

void TForm1::showturn() { Panel1.color = match.state().turn == 0 ? diskColors[1] : diskColors[16]; }
