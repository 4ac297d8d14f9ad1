#include <sys/stat.h>
#include <unistd.h>

#include <QSaveFile>
#include <QString>

#include "records/records.h"

FileFailure saveWholeFile(const char* path, std::string_view text) {
  // QSaveFile follows the link, keeps the mode and makes the temporary file; the owner is left to us.
  struct stat old {};
  const bool existed = ::stat(path, &old) == 0;
  QSaveFile file(QString::fromLocal8Bit(path));
  file.setDirectWriteFallback(true);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString().toStdString();
  if (existed && ::fchown(file.handle(), old.st_uid, old.st_gid) != 0) {
    // Only the superuser may give a file away; a member of the file's group may still keep that.
    if (::fchown(file.handle(), static_cast<uid_t>(-1), old.st_gid) != 0) {
      // The file then belongs to this process, as any new file would.
    }
  }
  // commit() does not notice a write cut short by a full disk: the count tells,
  // and the temporary file is then dropped instead of renamed.
  const auto size = static_cast<qint64>(text.size());
  if (file.write(text.data(), size) != size) {
    std::string why = file.errorString().toStdString();
    file.cancelWriting();
    return why;
  }
  if (!file.commit()) return file.errorString().toStdString();
  return std::nullopt;
}
