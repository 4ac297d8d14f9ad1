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
  // bits, the rest of its line is skipped. At the end of the text it reads 0.
  // Nothing when the word is not such a number.
  std::optional<std::int32_t> number();

  // A text line: everything up to the line end, blanks included; empty at the end of the text.
  std::string line();

 private:
  void skipRestOfLine();
  std::string_view text_;
  std::size_t pos_ = 0;
};
