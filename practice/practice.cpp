#include "practice/practice.h"

#include <algorithm>

#include "form/Unit1.h"
#include "match/position.h"

namespace {

bool atRest(const TForm1& form) { return !form.Timer1.enabled() && !form.thinking(); }

}  // namespace

void Practice::shotFiring(const TForm1& form) {
  // With the computer on both sides the game never rests, so no shot could be taken back or watched.
  if (form.comp[0] && form.comp[1]) return;
  beforeShot_ = takeSnapshot(form);
}

void Practice::shotFired(const TForm1& form, int disk) {
  if (!beforeShot_) return;
  const TShar& d = *form.shars[disk];
  battleShots_.push_back({std::move(*beforeShot_), !form.comp[form.turn], disk, d.speed, d.angle});
  beforeShot_.reset();
}

void Practice::battleStarts() {
  // The set-up places every disk and paints the board afresh: a replay has nothing to put back.
  replayReturn_.reset();
  if (!battleShots_.empty()) earlierBattleLastShot_ = std::move(battleShots_.back());
  battleShots_.clear();
  dropHint();
}

bool Practice::boardPressed(TForm1& form) {
  dropHint();
  if (!replaying()) return false;
  endReplay(form);
  return true;
}

bool Practice::canTakeBack(const TForm1& form) const {
  return atRest(form) && !replaying() &&
         std::any_of(battleShots_.begin(), battleShots_.end(), [](const FiredShot& s) { return s.byPerson; });
}

int Practice::takeBack(TForm1& form) {
  const auto person =
      std::find_if(battleShots_.rbegin(), battleShots_.rend(), [](const FiredShot& s) { return s.byPerson; });
  const int computerShots = static_cast<int>(person - battleShots_.rbegin());
  restoreSnapshot(form, person->before);
  battleShots_.erase(std::prev(person.base()), battleShots_.end());
  dropHint();
  return computerShots;
}

const FiredShot* Practice::lastShot() const {
  if (!battleShots_.empty()) return &battleShots_.back();
  return earlierBattleLastShot_ ? &*earlierBattleLastShot_ : nullptr;
}

bool Practice::canWatchAgain(const TForm1& form) const { return atRest(form) && !replaying() && lastShot() != nullptr; }

void Practice::startReplay(TForm1& form) {
  const FiredShot& shot = *lastShot();
  dropHint();
  replayReturn_ = takeSnapshot(form);
  restoreSnapshot(form, shot.before);
  // A replay draws nothing, and the New command may start a match in the middle of one.
  form.generator.restore(replayReturn_->generator);
  TShar& d = *form.shars[shot.disk];
  d.speed = shot.speed;
  d.angle = shot.angle;
  form.shotSteps = 0;
  form.Timer1.setEnabled(true);
}

void Practice::replayTick(TForm1& form) {
  if (!form.stepDisks() && ++form.shotSteps < kMostStepsOfAShot) return;
  endReplay(form);
}

void Practice::endReplay(TForm1& form) {
  restoreSnapshot(form, *replayReturn_);
  replayReturn_.reset();
  form.setLastMessage("You have watched the last shot again");
}

bool Practice::canHint(const TForm1& form) const {
  return atRest(form) && !replaying() && !form.comp[form.turn] && !hintSearch_.running();
}

void Practice::startHint(const TForm1& form, std::function<void()> done) {
  dropHint();
  // The strongest level's shot for the person's side at the game's options. It
  // draws no number; its generator is a copy all the same, so that the game
  // goes on with the numbers it would have drawn without the hint.
  SearchOptions options;
  options.rules = shotRules(form);
  hintSearch_.start(capturePosition(form), kHighestLevel, form.generator, std::move(options), std::move(done));
}

bool Practice::showFoundHint() {
  // A search that was dropped reports its end all the same, and finds nothing to show.
  std::optional<ShotChoice> found = hintSearch_.take();
  if (!found) return false;
  hint_ = found;
  return true;
}

void Practice::dropHint() {
  hint_.reset();
  hintSearch_.cancel();
}
