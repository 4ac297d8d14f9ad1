// The player's files: reading and replacing a whole file, appending a record,
// and reading the settings file's lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The bytes of the file, or nothing when it cannot be opened or read (missing,
// no permission, a folder of that name).
std::optional<std::string> readWholeFile(const char* path);

// Replaces the content of the file at `path` with `text`. A symbolic link is
// written through to its target, and the file keeps its mode and, where the
// process may set it, its owner. The text goes to a temporary file beside the
// target that is renamed over it, so a write that fails midway leaves the old
// content whole; only where no temporary file can be made (a folder that takes
// no new files) is the file written in place. A failure is not reported.
void saveWholeFile(const char* path, std::string_view text);

// Appends `text` to the file at `path` whole or not at all, locked against
// another writer in the same folder. A failure is not reported.
void appendWhole(const char* path, const std::string& text);

// Drops outer spaces and every "/", ":" and "|": the history lines use them as separators.
std::string cleanName(std::string text);

class SettingsReader {
 public:
  explicit SettingsReader(std::string_view text) : text_(text) {}

  // A number line: blanks and line ends before the number are skipped, the word
  // up to the next blank or line end must be a decimal integer that fits in 32
  // bits, the rest of its line is skipped. Nothing when the word is not such a
  // number, or when the text ends before a word.
  std::optional<std::int32_t> number();

  // A text line: everything up to the line end, blanks included. Nothing when
  // the text has ended; an empty line is an empty text.
  std::optional<std::string> line();

 private:
  void skipRestOfLine();
  std::string_view text_;
  std::size_t pos_ = 0;
};
