// Reads the lines of the settings file in the way the loader consumes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
