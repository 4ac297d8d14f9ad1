// The room server's time for its games: the steady clock less the time the
// server's own loop stood still (the process stopped, the machine frozen).
// Silence is judged on time the server was there to hear: after a stall the
// frames that waited unread are read before anyone is taken for gone.
#pragma once

#include <cstdint>

class LoopClock {
 public:
  // The loop reads the clock every `tickMs`; a gap longer than `stallMs` is a stall and counts as one tick.
  LoopClock(std::int64_t tickMs, std::int64_t stallMs) : tickMs_(tickMs), stallMs_(stallMs) {}

  // The games' time for the steady clock's `steadyMs`, read at each pass of the loop.
  std::int64_t read(std::int64_t steadyMs) {
    if (read_ && steadyMs - last_ > stallMs_) stood_ += steadyMs - last_ - tickMs_;
    read_ = true;
    last_ = steadyMs;
    return steadyMs - stood_;
  }
  // Milliseconds the loop stood still, in all.
  std::int64_t stood() const { return stood_; }

 private:
  std::int64_t tickMs_, stallMs_;
  bool read_ = false;
  std::int64_t last_ = 0;
  std::int64_t stood_ = 0;
};
