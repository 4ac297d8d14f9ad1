/*
 * Runs one search at a time on its own thread and holds its shot until take collects it; cancel
 * discards the result without waiting for the thread.
 */
#include "engine/background_search.h"

void BackgroundSearch::start(const Position& position, int level, const Generator& random, SearchOptions options,
                             std::function<void()> done) {
  // Joining comes first: assigning over a joinable std::thread terminates the program.
  wait();
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = ++generation_;
    found_.reset();
    running_ = true;
  }
  stop_ = false;
  options.stop = &stop_;
  thread_ = std::thread([this, position, level, random = Generator(random), options = std::move(options), generation,
                         done = std::move(done)]() mutable {
    const ShotChoice choice = chooseShot(position, level, random, options);
    {
      std::lock_guard lock(mutex_);
      // A cancel meanwhile has raised generation_, so the late shot is dropped.
      if (generation == generation_ && choice.disk != 0) found_ = choice;
      running_ = false;
    }
    // Runs on the search thread with the mutex free: done may call take, but wait would join
    // itself.
    if (done) done();
  });
}

bool BackgroundSearch::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

bool BackgroundSearch::found() const {
  std::lock_guard lock(mutex_);
  return found_.has_value();
}

std::optional<ShotChoice> BackgroundSearch::take() {
  std::lock_guard lock(mutex_);
  std::optional<ShotChoice> found = found_;
  found_.reset();
  return found;
}

void BackgroundSearch::cancel() {
  std::lock_guard lock(mutex_);
  ++generation_;
  found_.reset();
  stop_ = true;
}

void BackgroundSearch::wait() {
  if (thread_.joinable()) thread_.join();
}
