/*
 * Shares a batch of numbered calls between waiting worker threads and the thread that asks for
 * them. dispatch publishes the batch under mutex_ and wakes the workers; serve copies it out, and
 * each thread pulls indices from next_ through drain until they run out. dispatch returns once
 * busy_ is back to zero.
 */
#include "engine/trial_pool.h"

TrialPool::TrialPool(int workers) {
  for (int w = 0; w < workers; ++w) threads_.emplace_back([this] { serve(); });
}

TrialPool::~TrialPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

TrialPool& TrialPool::shared() {
  // hardware_concurrency may report 0; the pool then has no workers and dispatch loops on the
  // caller.
  static TrialPool pool(std::max(1, static_cast<int>(std::thread::hardware_concurrency())) - 1);
  return pool;
}

void TrialPool::dispatch(int count, void* work, Call call) {
  if (threads_.empty() || count < 2) {
    for (int k = 0; k < count; ++k) call(work, k);
    return;
  }
  const std::lock_guard batch(batchMutex_);
  {
    const std::lock_guard lock(mutex_);
    work_ = work;
    call_ = call;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    // Every worker must check in, even one finding no index left, before another batch may reset
    // next_.
    busy_ = static_cast<int>(threads_.size());
    ++batch_;
  }
  wake_.notify_all();
  drain(work, call, count);
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return busy_ == 0; });
}

void TrialPool::serve() {
  std::uint64_t seen = 0;
  for (;;) {
    void* work = nullptr;
    Call call = nullptr;
    int count = 0;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || batch_ != seen; });
      if (stopping_) return;
      seen = batch_;
      work = work_;
      call = call_;
      count = count_;
    }
    drain(work, call, count);
    {
      const std::lock_guard lock(mutex_);
      --busy_;
    }
    finished_.notify_one();
  }
}

void TrialPool::drain(void* work, Call call, int count) {
  for (int k = next_.fetch_add(1, std::memory_order_relaxed); k < count;
       k = next_.fetch_add(1, std::memory_order_relaxed)) {
    call(work, k);
  }
}
