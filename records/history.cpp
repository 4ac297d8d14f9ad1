// Appending a record to the history file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "records/records.h"

// A write that fails midway (a full disk) is cut off again, so that no half record is left at the end of the file. The
// lock keeps the records of two windows in one folder apart, and keeps one
// window's cut from taking away a record the other has just added.
FileFailure appendWhole(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  // A file system without locks still takes the record, appended in one write as a rule.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  FileFailure failure;
  struct stat before {};
  if (::fstat(fd, &before) != 0) {
    failure = std::strerror(errno);
  } else {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n <= 0) {
        // A write of nothing with no error of its own is a full disk as well.
        failure = std::strerror(n < 0 ? errno : ENOSPC);
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    if (done != text.size() && ::ftruncate(fd, before.st_size) != 0) {
      // Nothing more can be done for the file; the record is lost.
    }
  }
  if (::close(fd) != 0 && !failure) failure = std::strerror(errno);  // also releases the lock
  return failure;
}
