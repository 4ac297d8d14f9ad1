// The room server's game-event lines on standard output, written so that the
// server's loop never waits for them: a line goes out only when the output
// takes it at once. While nobody reads (a full pipe), lines wait up to a bound;
// those beyond it are dropped and counted, and the games go on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <ostream>
#include <string>

class EventLog {
 public:
  // Lines waiting for the output at most, bytes.
  static constexpr std::size_t kMostWaitingBytes = 16 * 1024;

  // `fd`: where the lines go; `notes`: where a person reads that lines are dropped, and how many.
  EventLog(int fd, std::ostream& notes);
  ~EventLog();
  EventLog(const EventLog&) = delete;
  EventLog& operator=(const EventLog&) = delete;

  // The line (its line end added) goes out now if the output takes it, else waits, or is dropped.
  void add(const std::string& line);
  // Writes what waits, as far as the output takes it without waiting.
  void flush();
  std::uint64_t dropped() const { return dropped_; }

 private:
  void drop(std::uint64_t lines);
  void dropWaiting();

  int fd_;
  std::ostream& notes_;
  std::deque<std::string> waiting_;  // the first one perhaps written in part
  std::size_t waitingBytes_ = 0;
  std::uint64_t dropped_ = 0;
  bool dropping_ = false;  // since the last line that went out
  bool broken_ = false;    // the output failed: nothing more is written
};
