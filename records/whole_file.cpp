/*
 * Reads in pieces of 64 KiB until fread returns 0, then asks ferror, before closing, whether that
 * meant the end or an error.
 */
#include <cstdio>

#include "records/records.h"

std::optional<std::string> readWholeFile(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return std::nullopt;
  std::string text;
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  const bool failed = std::ferror(file) != 0;  // a folder opens, but reading it fails
  std::fclose(file);
  if (failed) return std::nullopt;
  return text;
}
