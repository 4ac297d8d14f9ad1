// When a guest whose connection dropped after its welcome tries to win it back.
#pragma once

#include <cstdint>
#include <functional>

namespace play {

// The first attempt goes at once; the next after kFirstRejoinWaitMs, each wait
// then twice the one before up to kLongestRejoinWaitMs, and every wait made
// longer by up to half at random, so that many guests dropped at once (a
// server that restarted) do not all come back in the same moment. The guest
// gives up kRejoinForMs after the drop. A connection won back counts as held
// only once it has stood kRejoinHeldAfterMs: a host that welcomes and drops at
// once neither restarts the minute nor the waits.
inline constexpr std::int64_t kFirstRejoinWaitMs = 2000;
inline constexpr std::int64_t kLongestRejoinWaitMs = 16000;
inline constexpr std::int64_t kRejoinForMs = 60000;
inline constexpr std::int64_t kRejoinHeldAfterMs = 10000;

// Numbers in [0, 1) from a generator seeded by the system's entropy: the waits' jitter in a real game.
std::function<double()> systemRandom();

class Rejoining {
 public:
  // `random` gives numbers in [0, 1): the waits' jitter, from the owner so that tests can fix it.
  explicit Rejoining(std::function<double()> random);

  // The connection dropped at `nowMs`. A drop soon after a welcome goes on with the rejoining under way.
  void dropped(std::int64_t nowMs);
  // An attempt was welcomed at `nowMs`.
  void welcomed(std::int64_t nowMs);
  // The time now: the rejoining is over once a won-back connection has stood long enough.
  void timePassed(std::int64_t nowMs);

  enum class Step { kWait, kAttempt, kGiveUp };
  // What to do at `nowMs` while the connection is down: wait, make an attempt
  // (the schedule moves to the next), or give the game up.
  Step due(std::int64_t nowMs);

  // Whether the connection is down and being won back.
  bool down() const { return down_; }
  // Whether a drop is being answered: down, or won back but not yet held.
  bool active() const { return since_ >= 0; }
  std::int64_t nextAttemptMs() const { return nextAttempt_; }

 private:
  std::function<double()> random_;
  std::int64_t since_ = -1;       // the first drop of this rejoining, while active
  std::int64_t welcomedAt_ = -1;  // the welcome of the connection won back, while it is not yet held
  std::int64_t nextAttempt_ = 0;
  std::int64_t wait_ = 0;  // before the attempt after the next, without jitter
  bool down_ = false;
};

}  // namespace play
