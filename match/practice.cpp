// Taking a shot back, watching the last shot again, and the hint.
#include <algorithm>

#include "match/match.h"

Match::Snapshot Match::snapshot() const {
  Snapshot s;
  s.position = position();
  for (int side = 0; side <= 1; ++side) {
    s.battlelost[side] = s_.battlelost[side];
    s.row[side] = s_.row[side];
  }
  s.generator = s_.generator.saved();
  s.shotSteps = s_.shotSteps;
  if (observer_) s.picture = observer_->picture();
  return s;
}

void Match::restore(const Snapshot& s) {
  setMoving(false);
  setPosition(s.position);
  for (int side = 0; side <= 1; ++side) {
    s_.battlelost[side] = s.battlelost[side];
    s_.row[side] = s.row[side];
  }
  s_.generator.restore(s.generator);
  s_.shotSteps = s.shotSteps;
  if (observer_) observer_->pictureRestored(s.picture);
}

bool Match::boardPressed() {
  dropHint();
  if (!replaying()) return false;
  endReplay();
  return true;
}

bool Match::canTakeBack() const {
  return atRest() && !replaying() &&
         std::any_of(battleShots_.begin(), battleShots_.end(), [](const FiredShot& s) { return s.byPerson; });
}

int Match::takeBack() {
  const auto person =
      std::find_if(battleShots_.rbegin(), battleShots_.rend(), [](const FiredShot& s) { return s.byPerson; });
  const int computerShots = static_cast<int>(person - battleShots_.rbegin());
  restore(person->before);
  battleShots_.erase(std::prev(person.base()), battleShots_.end());
  dropHint();
  return computerShots;
}

const Match::FiredShot* Match::lastShot() const {
  if (!battleShots_.empty()) return &battleShots_.back();
  return earlierBattleLastShot_ ? &*earlierBattleLastShot_ : nullptr;
}

bool Match::canWatchAgain() const { return atRest() && !replaying() && lastShot() != nullptr; }

void Match::startReplay() {
  const FiredShot& shot = *lastShot();
  dropHint();
  replayReturn_ = snapshot();
  restore(shot.before);
  // A replay draws nothing, and a new match may start in the middle of one.
  s_.generator.restore(replayReturn_->generator);
  TShar& d = s_.disks[shot.disk];
  d.speed = shot.speed;
  d.angle = shot.angle;
  s_.shotSteps = 0;
  setMoving(true);
}

void Match::endReplay() {
  restore(*replayReturn_);
  replayReturn_.reset();
  if (observer_) observer_->replayEnded();
}

bool Match::canHint() const { return atRest() && !replaying() && !s_.comp[s_.turn] && !hintSearch_.running(); }

void Match::startHint(std::function<void()> done) {
  dropHint();
  // The strongest level's shot for the person's side at the match's options.
  // It draws no number; its generator is a copy all the same, so that the
  // match goes on with the numbers it would have drawn without the hint.
  SearchOptions options;
  options.rules = rules();
  hintSearch_.start(position(), kMasterLevel, s_.generator, std::move(options), std::move(done));
}

bool Match::showFoundHint() {
  // A search that was dropped reports its end all the same, and finds nothing to show.
  std::optional<ShotChoice> found = hintSearch_.take();
  if (!found) return false;
  hint_ = found;
  return true;
}

void Match::dropHint() {
  hint_.reset();
  hintSearch_.cancel();
}
