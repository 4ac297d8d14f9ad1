// A few threads kept for the whole run that share out the trials of a turn.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class TrialPool {
 public:
  // `workers` threads besides the caller's; with none, everything runs on the caller's thread.
  explicit TrialPool(int workers);
  ~TrialPool();
  TrialPool(const TrialPool&) = delete;
  TrialPool& operator=(const TrialPool&) = delete;

  // Calls work(k) once for every k in 0..count-1, spread over the caller's
  // thread and the workers, and returns when every call has returned. The
  // calls may run in any order and at the same time.
  template <class Work>
  void forEach(int count, Work& work) {
    dispatch(count, &work, [](void* w, int k) { (*static_cast<Work*>(w))(k); });
  }

  // One worker for every core but the caller's.
  static TrialPool& shared();

 private:
  using Call = void (*)(void*, int);
  void dispatch(int count, void* work, Call call);
  void serve();
  void drain(void* work, Call call, int count);

  std::mutex batchMutex_;  // one batch at a time, whoever hands it out
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::uint64_t batch_ = 0;  // counts the batches handed out
  bool stopping_ = false;
  int busy_ = 0;  // workers still inside the current batch
  void* work_ = nullptr;
  Call call_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};  // the next index to hand out
  std::vector<std::thread> threads_;
};
