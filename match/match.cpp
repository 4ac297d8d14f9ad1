#include "match/match.h"

#include <cmath>

#include "engine/engine.h"

namespace {

constexpr Real kPickRadius = 10.0;  // pixels; strictly nearer picks

}  // namespace

void Match::start(const MatchOptions& options) {
  for (int side = 0; side < 2; ++side) {
    s_.comp[side] = options.comp[side];
    s_.skill[side] = options.skill[side];
  }
  s_.rndfactor = options.rndfactor;
  s_.rndcomponly = options.rndcomponly;
  s_.row[0] = 1;
  s_.row[1] = 8;
  s_.turn = 0;
  if (options.randomFirstTurn) s_.turn = static_cast<std::uint8_t>(s_.turn + s_.generator.Random(2));
  s_.beginner = s_.turn;
  standing_ = {};
  // The shots kept for taking back and watching again belong to the match before.
  battleShots_.clear();
  earlierBattleLastShot_.reset();
  setUpBattle();
}

void Match::setUpBattle() {
  // The set-up places every disk afresh: a replay has nothing to put back, and
  // the shots before it can no longer be taken back.
  replayReturn_.reset();
  if (!battleShots_.empty()) earlierBattleLastShot_ = std::move(battleShots_.back());
  battleShots_.clear();
  dropHint();
  s_.battlelost[0] = s_.battlelost[1] = 0;
  s_.shotlost[0] = s_.shotlost[1] = 0;
  s_.shotSteps = 0;
  for (int k = 1; k <= 8; ++k) {
    const Real x = (k - 1) * kSquare + kSquaresLeft + 20;
    for (int side = 0; side <= 1; ++side) {
      TShar& d = s_.disks[8 * side + k];
      d.x = x;
      d.y = (s_.row[side] - Real{0.5}) * kSquare + kSquaresLeft;
      d.angle = 0.0;
      d.speed = 0.0;
      d.alive = true;
    }
  }
  setMoving(true);
  if (observer_) observer_->battleSetUp();
}

int Match::diskAt(int X, int Y) const {
  for (int i = 1; i <= kDisks; ++i) {
    if (sideOfDisk(i) == s_.turn && s_.disks[i].distto(X, Y) < kPickRadius) return i;
  }
  return 0;
}

void Match::shoot(int disk, int X, int Y) {
  // With the computer on both sides the game never rests, so no shot could be taken back or watched.
  const bool kept = !(s_.comp[0] && s_.comp[1]);
  std::optional<Snapshot> before;
  if (kept) before = snapshot();
  const TShar& d = s_.disks[disk];
  const Polar shot = topolar(d.x - X, d.y - Y);
  Real angle = shot.angle;
  if (s_.comp[s_.turn] || !s_.rndcomponly) {
    const int r = s_.generator.Random(deviationValues(shot.length));
    angle = deviatedAngle(angle, shot.length, r, s_.rndfactor);
  }
  launch(disk, shotSpeed(shot.length), angle, std::move(before), !s_.comp[s_.turn]);
}

void Match::fire(int disk, Real speed, Real angle) {
  const bool kept = !(s_.comp[0] && s_.comp[1]);
  std::optional<Snapshot> before;
  if (kept) before = snapshot();
  launch(disk, speed, angle, std::move(before), !s_.comp[s_.turn]);
}

void Match::launch(int disk, Real speed, Real angle, std::optional<Snapshot> before, bool byPerson) {
  lastResult_.reset();
  TShar& d = s_.disks[disk];
  d.angle = angle;
  d.speed = speed;
  startMotion();
  if (before) battleShots_.push_back({std::move(*before), byPerson, disk, d.speed, d.angle});
}

void Match::setState(const MatchState& state) {
  replayReturn_.reset();
  battleShots_.clear();
  earlierBattleLastShot_.reset();
  dropHint();
  s_ = state;
  if (observer_) {
    observer_->stateReplaced();
    observer_->motionChanged(s_.moving);
  }
}

void Match::startMotion() {
  s_.shotlost[0] = s_.shotlost[1] = 0;
  s_.shotSteps = 0;
  setMoving(true);
}

void Match::setMoving(bool moving) {
  s_.moving = moving;
  if (observer_) observer_->motionChanged(moving);
}

bool Match::stepDisks() {
  bool allrest = true;
  for (int i = 1; i <= kDisks; ++i) {
    TShar& d = s_.disks[i];
    if (!d.alive) continue;
    // The edge test comes before the step: a disk that steps over the edge leaves in the next tick.
    if (d.fellquiet(kBoardLow, kBoardHigh, kBoardLow, kBoardHigh)) {
      ++s_.shotlost[sideOfDisk(i)];
      if (observer_) observer_->diskLeft(i);
      continue;
    }
    bool contact = false;
    for (int j = 1; j <= kDisks; ++j) {
      if (j == i) continue;
      const Real fromX = d.x, fromY = d.y;
      const Real speedBefore = d.speed, angleBefore = d.angle;
      if (d.hitquiet(s_.disks[j])) {
        contact = true;
        if (observer_) {
          observer_->diskMoved(i, fromX, fromY);
          // Equal masses: what this disk's velocity changed by is what the two exchanged.
          const Delta before = todelta(speedBefore, angleBefore);
          const Delta after = todelta(d.speed, d.angle);
          observer_->disksStruck(i, j, distance(before.dx, before.dy, after.dx, after.dy));
        }
      }
    }
    // A disk placed by a contact makes no step of its own in this tick.
    if (!contact) {
      const bool steps = d.speed > 0.0;
      const Real fromX = d.x, fromY = d.y;
      d.movequiet();
      if (observer_) {
        if (steps) {
          observer_->diskMoved(i, fromX, fromY);
        } else {
          observer_->diskStands(i);
        }
      }
    }
    if (d.speed > 0.0) allrest = false;
  }
  return allrest;
}

bool Match::tick() {
  // A replay holds the match still and has the ticks to itself.
  if (replaying()) {
    if (stepDisks() || ++s_.shotSteps >= kMostStepsOfAShot) endReplay();
    return false;
  }
  if (!stepDisks()) {
    if (++s_.shotSteps < kMostStepsOfAShot) return false;
    // A jam that never settles: the shot ends with its disks where they stand.
    for (int i = 1; i <= kDisks; ++i) s_.disks[i].speed = 0.0;
  }
  endShot();
  return true;
}

void Match::endShot() {
  setMoving(false);
  if (observer_) observer_->shotEnded();
  selectturn();
  if (observer_) observer_->turnPassed();
  endtest();
}

bool Match::endtest() {
  s_.battlelost[0] += s_.shotlost[0];
  s_.battlelost[1] += s_.shotlost[1];
  s_.outcome = {MatchOutcome::kGoesOn, 0};
  if (s_.battlelost[0] + s_.battlelost[1] == 2 * 8) {
    // Both lines died in the same shot: the battle is replayed from the same rows.
    s_.outcome.kind = MatchOutcome::kDrawnBattle;
  } else if (s_.battlelost[1] == 8) {
    s_.outcome = {MatchOutcome::kBattleWon, 0};
  } else if (s_.battlelost[0] == 8) {
    s_.outcome = {MatchOutcome::kBattleWon, 1};
  } else {
    return false;
  }
  ++standing_.battle;
  if (s_.outcome.kind == MatchOutcome::kBattleWon) ++standing_.won[s_.outcome.winner];
  if (observer_) observer_->battleEnded(s_.outcome);
  if (s_.outcome.kind == MatchOutcome::kBattleWon) {
    // The winner's line starts a row further forward and pushes a line it meets back.
    if (s_.outcome.winner == 0) {
      s_.turn = 1;
      s_.row[0] += 1;
      if (s_.row[0] == s_.row[1]) s_.row[1] += 1;
    } else {
      s_.turn = 0;
      s_.row[1] -= 1;
      if (s_.row[1] == s_.row[0]) s_.row[0] -= 1;
    }
  }
  if (s_.row[0] >= 1 && s_.row[1] <= 8) {
    setUpBattle();
    return true;
  }
  s_.outcome.kind = MatchOutcome::kMatchWon;
  const std::uint8_t winner = s_.row[0] < 1 ? 1 : 0;
  lastResult_ = MatchResult{winner, standing_.won, {s_.row[0], s_.row[1]}};
  if (observer_) observer_->matchEnded(winner);
  return true;
}

void Match::setPosition(const Position& position) {
  s_.turn = position.turn;
  s_.shotlost[0] = position.shotlost[0];
  s_.shotlost[1] = position.shotlost[1];
  for (int i = 1; i <= kDisks; ++i) {
    TShar& d = s_.disks[i];
    const DiskState& p = position.disks[i];
    d.x = p.x;
    d.y = p.y;
    d.speed = p.speed;
    d.angle = p.angle;
    d.alive = p.alive;
  }
  // The battle's losses are the disks the board shows gone, whatever the match counted before.
  s_.battlelost[0] = s_.battlelost[1] = 0;
  for (int i = 1; i <= kDisks; ++i) {
    if (!s_.disks[i].alive) ++s_.battlelost[sideOfDisk(i)];
  }
}

Position Match::position() const {
  Position position;
  position.turn = s_.turn;
  position.shotlost[0] = s_.shotlost[0];
  position.shotlost[1] = s_.shotlost[1];
  for (int i = 1; i <= kDisks; ++i) {
    const TShar& d = s_.disks[i];
    position.disks[i] = {d.x, d.y, d.speed, d.angle, d.alive};
  }
  return position;
}

std::optional<int> levelToClimbTo(const MatchState& state, std::uint8_t winner) {
  const int loser = 1 - winner;
  if (state.comp[winner] || !state.comp[loser]) return std::nullopt;
  return nextLevelUp(state.skill[loser], state.rndfactor);
}

ShotRules Match::rules() const {
  ShotRules rules;
  rules.rndfactor = s_.rndfactor;
  rules.rndcomponly = s_.rndcomponly;
  rules.comp[0] = s_.comp[0];
  rules.comp[1] = s_.comp[1];
  return rules;
}

ShotChoice Match::computerChoice(int level, const SearchOptions& options) {
  SearchOptions withRules = options;
  withRules.rules = rules();
  return chooseShot(position(), level, s_.generator, withRules);
}

std::uint64_t Match::stateHash() const {
  StateHash h;
  for (int i = 1; i <= kDisks; ++i) {
    const TShar& d = s_.disks[i];
    h.add(d.x);
    h.add(d.y);
    h.add(d.speed);
    h.add(d.angle);
    h.addInt(d.alive);
  }
  h.addInt(s_.turn);
  for (int side = 0; side < 2; ++side) {
    h.addInt(s_.shotlost[side]);
    h.addInt(s_.battlelost[side]);
    h.addInt(s_.row[side]);
  }
  h.addInt(s_.generator.draws());
  return h.value();
}
