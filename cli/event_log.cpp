/*
 * Queues event lines and writes them to a descriptor without waiting for its reader. add queues a
 * line and flush writes as long as poll reports room; lines that cannot be kept are counted
 * instead. waitingBytes_ matches the bytes still in waiting_ and bounds the queue.
 */
#include "cli/event_log.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

EventLog::EventLog(int fd, std::ostream& notes) : fd_(fd), notes_(notes) {}

// One last flush, then whatever is left counts as dropped before the total is reported.
EventLog::~EventLog() {
  flush();
  dropWaiting();
  if (dropped_ > 0) notes_ << "serve: " << dropped_ << " game-event lines dropped in all" << std::endl;
}

void EventLog::add(const std::string& line) {
  // The 1 is the newline: with 10 bytes left, a line of 9 characters fits and one of 10 is
  // dropped.
  if (broken_ || waitingBytes_ + line.size() + 1 > kMostWaitingBytes) {
    drop(1);
    return;
  }
  waiting_.push_back(line + "\n");
  waitingBytes_ += waiting_.back().size();
  flush();
}

void EventLog::flush() {
  while (!waiting_.empty() && !broken_) {
    // Ready to write: a pipe then takes a line of up to its atomic size without waiting.
    pollfd ready{fd_, POLLOUT, 0};
    // A timeout of 0 returns at once; a full pipe leaves the line queued.
    if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) {
      if ((ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) broken_ = true;
      break;
    }
    std::string& line = waiting_.front();
    const ssize_t written = ::write(fd_, line.data(), line.size());
    if (written < 0) {
      if (errno == EINTR || errno == EAGAIN) break;
      notes_ << "serve: game-event lines cannot be written: " << std::strerror(errno) << std::endl;
      broken_ = true;
      break;
    }
    waitingBytes_ -= static_cast<std::size_t>(written);
    // After 60 of 100 bytes, the other 40 stay in front, so the line continues where it stopped.
    if (static_cast<std::size_t>(written) < line.size()) {
      line.erase(0, static_cast<std::size_t>(written));
      continue;
    }
    waiting_.pop_front();
    // A whole line got out, so a later drop is announced anew.
    dropping_ = false;
  }
  if (broken_) dropWaiting();
}

void EventLog::drop(std::uint64_t lines) {
  if (lines == 0) return;
  if (!dropping_ && !broken_) {
    notes_ << "serve: standard output is not read: game-event lines are dropped and counted" << std::endl;
  }
  dropping_ = true;
  dropped_ += lines;
}

void EventLog::dropWaiting() {
  // Counted before clearing, while the size is still known.
  drop(waiting_.size());
  waiting_.clear();
  waitingBytes_ = 0;
}
