// Taking a shot back, watching the last shot again, and the hint.
#include <algorithm>
#include <cmath>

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

KeptShot Match::kept(const FiredShot& shot) {
  KeptShot k{};
  const Snapshot& s = shot.before;
  for (int i = 1; i <= kDisks; ++i) {
    const DiskState& d = s.position.disks[i];
    k.disks[i] = {d.x, d.y, d.speed, d.angle, static_cast<std::uint8_t>(d.alive)};
  }
  k.turn = s.position.turn;
  for (int side = 0; side <= 1; ++side) {
    k.shotlost[side] = s.position.shotlost[side];
    k.battlelost[side] = s.battlelost[side];
    k.row[side] = s.row[side];
  }
  k.generatorState = s.generator.state;
  k.generatorDraws = s.generator.draws;
  k.generatorReplays = s.generator.replay.has_value();
  k.generatorReplayIndex = s.generator.replay.value_or(0);
  k.shotSteps = s.shotSteps;
  k.byPerson = shot.byPerson;
  k.disk = shot.disk;
  k.speed = shot.speed;
  k.angle = shot.angle;
  return k;
}

std::vector<KeptShot> Match::keptShots() const {
  std::vector<KeptShot> shots;
  if (earlierBattleLastShot_) {
    shots.push_back(kept(*earlierBattleLastShot_));
    shots.back().earlierBattle = 1;
  }
  for (const FiredShot& shot : battleShots_) shots.push_back(kept(shot));
  return shots;
}

std::optional<Match::FiredShot> Match::firedShot(const KeptShot& k) const {
  const auto flag = [](std::uint8_t v) { return v <= 1; };
  const auto count = [](std::int32_t v) { return v >= 0 && v <= 8; };
  if (k.turn > 1 || !flag(k.generatorReplays) || !flag(k.earlierBattle) || !flag(k.byPerson)) return std::nullopt;
  for (int side = 0; side <= 1; ++side) {
    if (!count(k.shotlost[side]) || !count(k.battlelost[side]) || k.row[side] < 1 || k.row[side] > 8) {
      return std::nullopt;
    }
    // A shot of this battle was fired with the lines where they stand now.
    if (!k.earlierBattle && k.row[side] != s_.row[side]) return std::nullopt;
  }
  if (k.row[0] >= k.row[1] || k.shotSteps < 0 || k.shotSteps > kMostStepsOfAShot) return std::nullopt;
  for (int i = 1; i <= kDisks; ++i) {
    const KeptDisk& d = k.disks[i];
    if (!flag(d.alive) || !std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.speed) ||
        !std::isfinite(d.angle)) {
      return std::nullopt;
    }
    if (d.alive && d.speed != 0.0) return std::nullopt;  // fired from a rest
  }
  if (k.disk < 1 || k.disk > kDisks || sideOfDisk(k.disk) != k.turn || !k.disks[k.disk].alive) return std::nullopt;
  if (!std::isfinite(k.speed) || k.speed < 0.0 || !std::isfinite(k.angle)) return std::nullopt;

  FiredShot shot;
  Snapshot& s = shot.before;
  s.position.turn = k.turn;
  for (int i = 1; i <= kDisks; ++i) {
    const KeptDisk& d = k.disks[i];
    s.position.disks[i] = {d.x, d.y, d.speed, d.angle, d.alive != 0};
  }
  for (int side = 0; side <= 1; ++side) {
    s.position.shotlost[side] = k.shotlost[side];
    s.battlelost[side] = k.battlelost[side];
    s.row[side] = k.row[side];
  }
  s.generator = {k.generatorState, k.generatorDraws,
                 k.generatorReplays ? std::optional<std::uint64_t>(k.generatorReplayIndex) : std::nullopt};
  s.shotSteps = k.shotSteps;
  // The disks' colours change only when a battle is set up: this battle's shots were fired in the picture of now.
  if (observer_) s.picture = observer_->picture();
  shot.byPerson = k.byPerson != 0;
  shot.disk = k.disk;
  shot.speed = k.speed;
  shot.angle = k.angle;
  return shot;
}

bool Match::takeKeptShots(const std::vector<KeptShot>& shots) {
  std::optional<FiredShot> earlier;
  std::vector<FiredShot> battle;
  for (const KeptShot& k : shots) {
    std::optional<FiredShot> shot = firedShot(k);
    if (!shot) return false;
    if (k.earlierBattle) {
      // Only one shot of the battle before, and before this battle's.
      if (earlier || !battle.empty()) return false;
      earlier = std::move(shot);
    } else {
      battle.push_back(std::move(*shot));
    }
  }
  earlierBattleLastShot_ = std::move(earlier);
  battleShots_ = std::move(battle);
  return true;
}
