/*
 * Chooses a shot on one worker thread and hands it over through found_, which mutex_ guards along
 * with running_ and generation_. discard() cannot stop a search; it moves generation_ on, so the
 * late result is not stored.
 */
#include "practice/hint_search.h"

void HintSearch::start(const Position& position, int level, const Generator& random, std::function<void()> done) {
  // Assigning to a std::thread that is still joinable would end the program.
  wait();
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    generation = ++generation_;
    found_.reset();
    running_ = true;
  }
  thread_ =
      std::thread([this, position, level, random = Generator(random), generation, done = std::move(done)]() mutable {
        const ShotChoice choice = chooseShot(position, level, random);
        {
          std::lock_guard lock(mutex_);
          if (generation == generation_) found_ = choice;
          running_ = false;
        }
        // Called with the mutex released, so `done` may itself call take() or running().
        if (done) done();
      });
}

bool HintSearch::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::optional<ShotChoice> HintSearch::take() {
  std::lock_guard lock(mutex_);
  std::optional<ShotChoice> found = found_;
  found_.reset();
  return found;
}

void HintSearch::discard() {
  std::lock_guard lock(mutex_);
  ++generation_;
  found_.reset();
}

void HintSearch::wait() {
  if (thread_.joinable()) thread_.join();
}
