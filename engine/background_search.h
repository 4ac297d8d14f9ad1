// A computer's search on a thread of its own: the strongest level can think
// for a good part of a second, and the window must stay alive meanwhile.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/position.h"
#include "engine/random.h"
#include "engine/shot_search.h"

class BackgroundSearch {
 public:
  BackgroundSearch() = default;
  BackgroundSearch(const BackgroundSearch&) = delete;
  BackgroundSearch& operator=(const BackgroundSearch&) = delete;
  ~BackgroundSearch() {
    cancel();
    wait();
  }

  // Starts choosing the shot of `level` for the side to move of `position`,
  // with a copy of `random` and of `options` (whose `stop` it sets to its
  // own); `done` is called on the search's thread when the search ends, also
  // after cancel(). A search still running is waited for first.
  void start(const Position& position, int level, const Generator& random, SearchOptions options,
             std::function<void()> done);
  bool running() const;
  // The shot found, once, unless cancel() came after start().
  std::optional<ShotChoice> take();
  // Whether a shot is found and not yet taken.
  bool found() const;
  // Drops what the search has found or will find; a search that can give up
  // early (level 5) stops at once.
  void cancel();
  // Returns when no search runs.
  void wait();

 private:
  mutable std::mutex mutex_;
  std::thread thread_;
  bool running_ = false;
  std::uint64_t generation_ = 0;  // start() and cancel() each begin a new one
  std::optional<ShotChoice> found_;
  std::atomic<bool> stop_{false};
};
