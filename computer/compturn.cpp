// The computer's turn: the engine chooses the shot for the level, the form
// steps the bar while it searches and fires the shot through the shot operation.
#include <optional>

#include "engine/shot_search.h"
#include "form/Unit1.h"
#include "match/position.h"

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
      fire(*this, randomShot(capturePosition(*this), generator));
      return;
    case 5:
      mastercomp();
      return;
    default:
      fuckingcoolcomp(static_cast<std::int8_t>(level));
      return;
  }
}

void TForm1::coolcomp1() {
  ProgressBar1.setPosition(0);
  fire(*this, nearestAim(capturePosition(*this), steppingBar(*this)));
}

void TForm1::coolcomp2() {
  ProgressBar1.setPosition(0);
  fire(*this, nearestFan(capturePosition(*this), steppingBar(*this)));
}

void TForm1::coolcomp3(std::int8_t level) {
  ProgressBar1.setPosition(0);
  fire(*this, gridSearch(capturePosition(*this), level, generator, steppingBar(*this)));
}

void TForm1::fuckingcoolcomp(std::int8_t level) {
  ProgressBar1.visible = true;
  ProgressBar1.setPosition(0);
  ProgressBar1.repaint();
  fire(*this, angleSweep(capturePosition(*this), level, generator, steppingBar(*this)));
}

void TForm1::mastercomp() {
  ProgressBar1.visible = true;
  ProgressBar1.setPosition(0);
  ProgressBar1.repaint();
  if (!desktop.post) {
    SearchOptions options = steppingBar(*this);
    options.rules = shotRules(*this);
    fire(*this, masterShot(capturePosition(*this), options));
    return;
  }
  // The bar steps, and the shot is fired, on the window's thread; a search
  // that was stopped in the meantime finds nothing to show or fire.
  SearchOptions options;
  options.allCores = searchOnAllCores;
  options.rules = shotRules(*this);
  const std::uint64_t turn = ++thinkingTurn;
  options.progress = [this, post = desktop.post, turn](int step) {
    post([this, step, turn] {
      if (turn != thinkingTurn) return;
      ProgressBar1.setPosition(step);
      ProgressBar1.repaint();
    });
  };
  computerSearch.start(capturePosition(*this), kHighestLevel, generator, std::move(options),
                       [this, post = desktop.post] { post([this] { finishComputerTurn(); }); });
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
