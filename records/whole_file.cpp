/*
 * Reads a file in pieces and tells a missing one, which leaves both text and failure empty, from
 * one that cannot be read; the search for a free copy name relies on that difference.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "records/records.h"

FileText readWholeFile(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    if (errno == ENOENT) return {};
    return {std::nullopt, std::strerror(errno)};
  }
  std::string text;
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  // The error is saved here because fclose() may change errno.
  const int error = std::ferror(file) != 0 ? errno : 0;  // a folder opens, but reading it fails
  std::fclose(file);
  if (error != 0) return {std::nullopt, std::strerror(error)};
  return {std::move(text), std::nullopt};
}

std::optional<std::string> keepCopyAside(const char* path, const std::string& text) {
  constexpr int kMostCopies = 100;  // beyond that the player has other troubles than one more copy
  for (int k = 1; k <= kMostCopies; ++k) {
    std::string name = std::string(path) + ".bad" + (k > 1 ? std::to_string(k) : "");
    const FileText earlier = readWholeFile(name.c_str());
    if (earlier.text && *earlier.text == text) return name;
    // An unreadable name may hold another copy, so it is passed over, not overwritten.
    if (earlier.text || earlier.failure) continue;
    if (saveWholeFile(name.c_str(), text)) return std::nullopt;
    return name;
  }
  return std::nullopt;
}
