/*
 * Schedules a dropped guest's attempts from the times its caller passes in. A welcome leaves
 * since_ set and only timePassed() clears it, so that must run before dropped() for a long-held
 * connection to start a fresh schedule.
 */
#include "play/rejoining.h"

#include <algorithm>
#include <random>
#include <utility>

namespace play {

std::function<double()> systemRandom() {
  return [generator = std::mt19937_64(std::random_device{}())]() mutable {
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
  };
}

Rejoining::Rejoining(std::function<double()> random) : random_(std::move(random)) {}

void Rejoining::dropped(std::int64_t nowMs) {
  if (down_) return;
  down_ = true;
  welcomedAt_ = -1;
  if (since_ < 0) {
    since_ = nowMs;
    nextAttempt_ = nowMs;
    wait_ = kFirstRejoinWaitMs;
  }
}

void Rejoining::welcomed(std::int64_t nowMs) {
  if (!down_) return;
  down_ = false;
  welcomedAt_ = nowMs;
}

void Rejoining::timePassed(std::int64_t nowMs) {
  if (since_ >= 0 && !down_ && nowMs - welcomedAt_ >= kRejoinHeldAfterMs) since_ = -1;
}

Rejoining::Step Rejoining::due(std::int64_t nowMs) {
  if (!down_ || nowMs < nextAttempt_) return Step::kWait;
  const std::int64_t end = since_ + kRejoinForMs;
  if (nowMs >= end) return Step::kGiveUp;
  const double jitter = std::clamp(random_(), 0.0, 1.0) / 2;
  // Capping at the end lets the call due then give up on time. A wait of 2000 with a random 0.5
  // puts the next attempt 2500 ahead.
  nextAttempt_ = std::min(end, nowMs + wait_ + static_cast<std::int64_t>(static_cast<double>(wait_) * jitter));
  wait_ = std::min(kLongestRejoinWaitMs, 2 * wait_);
  return Step::kAttempt;
}

}  // namespace play
