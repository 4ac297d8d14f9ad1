// The computer's turn: the engine chooses the shot for the level, the form
// steps the bar while it searches and fires the shot through the shot operation.
#include <optional>

#include "engine/engine.h"
#include "form/Unit1.h"

namespace {

// Search options that step the bar as each own disk is done.
SearchOptions steppingBar(TForm1& form) {
  SearchOptions options;
  options.allCores = form.searchOnAllCores;
  options.progress = [&form](int ownDisk) {
    form.ProgressBar1.setPosition(ownDisk);
    form.ProgressBar1.repaint();
  };
  return options;
}

void fire(TForm1& form, const ShotChoice& choice) {
  form.selected = choice.disk;
  form.Image1MouseUp(choice.x, choice.y);
  form.ProgressBar1.setPosition(0);
}

}  // namespace

void TForm1::compturn() {
  const int level = match.state().skill[match.state().turn];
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
      fire(*this, match.computerChoice(level, {}));
      return;
    case kMasterLevel:
      mastercomp();
      return;
    default:
      fuckingcoolcomp(static_cast<std::int8_t>(level));
      return;
  }
}

void TForm1::coolcomp1() {
  ProgressBar1.setPosition(0);
  fire(*this, match.computerChoice(-1, steppingBar(*this)));
}

void TForm1::coolcomp2() {
  ProgressBar1.setPosition(0);
  fire(*this, match.computerChoice(-2, steppingBar(*this)));
}

void TForm1::coolcomp3(std::int8_t level) {
  ProgressBar1.setPosition(0);
  fire(*this, match.computerChoice(level, steppingBar(*this)));
}

void TForm1::fuckingcoolcomp(std::int8_t level) {
  ProgressBar1.visible = true;
  ProgressBar1.setPosition(0);
  ProgressBar1.repaint();
  fire(*this, match.computerChoice(level, steppingBar(*this)));
}

void TForm1::mastercomp() {
  ProgressBar1.visible = true;
  ProgressBar1.setPosition(0);
  ProgressBar1.repaint();
  if (!desktop.post) {
    fire(*this, match.computerChoice(kMasterLevel, steppingBar(*this)));
    return;
  }
  // The bar steps, and the shot is fired, on the window's thread; a search
  // that was stopped in the meantime finds nothing to show or fire.
  SearchOptions options;
  options.allCores = searchOnAllCores;
  options.rules = match.rules();
  const std::uint64_t turn = ++thinkingTurn;
  options.progress = [this, post = desktop.post, turn](int step) {
    post([this, step, turn] {
      if (turn != thinkingTurn) return;
      ProgressBar1.setPosition(step);
      ProgressBar1.repaint();
    });
  };
  computerSearch.start(match.position(), kMasterLevel, match.generator(), std::move(options),
                       [this, post = desktop.post] {
                         post([this] {
                           // A pause pressed while the search ran, even as it ended, holds the shot:
                           // the input that has reached the window goes first.
                           if (desktop.handleArrivedInput) desktop.handleArrivedInput();
                           finishComputerTurn();
                         });
                       });
}

void TForm1::finishComputerTurn() {
  if (Pause1.checked || GroupBox1.visible) return;
  if (const std::optional<ShotChoice> shot = computerSearch.take()) fire(*this, *shot);
}

void TForm1::stopThinking() {
  ++thinkingTurn;
  computerSearch.cancel();
  computerSearch.wait();
}

std::int32_t TForm1::comptest(std::int32_t n, std::int32_t X, std::int32_t Y) const {
  return trialScore(disksOf(match.position()), match.state().turn, {n, X, Y});
}
