// The computer's turn: the engine chooses the shot for the level, the form
// steps the bar while it searches and fires the shot through the shot operation.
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
