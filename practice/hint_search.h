// The search behind a hint, on a thread of its own: a strong level can search
// for a second or more, and the window must not freeze meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/position.h"
#include "engine/random.h"
#include "engine/shot_search.h"

class HintSearch {
 public:
  HintSearch() = default;
  HintSearch(const HintSearch&) = delete;
  HintSearch& operator=(const HintSearch&) = delete;
  ~HintSearch() { wait(); }

  // Starts choosing the shot of `level` for the side to move of `position`,
  // with a generator of its own; `done` is called on the search's thread when
  // the search ends. A search still running is waited for first.
  void start(const Position& position, int level, const Generator& random, std::function<void()> done);
  bool running() const;
  // The shot found, once, unless discard() came after start().
  std::optional<ShotChoice> take();
  // Drops what the search has found or will find.
  void discard();
  // Returns when no search runs.
  void wait();

 private:
  mutable std::mutex mutex_;
  std::thread thread_;
  bool running_ = false;
  std::uint64_t generation_ = 0;  // start() and discard() each begin a new one
  std::optional<ShotChoice> found_;
};
