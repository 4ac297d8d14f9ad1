#include <charconv>

#include "options/options.h"

namespace {

// Control characters and the space separate words; a lone CR is one of them.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::optional<std::int32_t> SettingsReader::number() {
  while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
  if (pos_ >= text_.size()) return std::nullopt;
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !isBlank(text_[pos_])) ++pos_;
  std::string_view word = text_.substr(start, pos_ - start);
  bool negative = false;
  if (word.front() == '+' || word.front() == '-') {
    negative = word.front() == '-';
    word.remove_prefix(1);
  }
  // from_chars takes no sign of its own for a plus, and must see digits only.
  if (word.empty() || word.front() == '-' || word.front() == '+') return std::nullopt;
  std::int64_t magnitude = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), magnitude);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  skipRestOfLine();
  return static_cast<std::int32_t>(value);
}

std::optional<std::string> SettingsReader::line() {
  if (pos_ >= text_.size()) return std::nullopt;
  const std::size_t start = pos_;
  while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
  std::string_view content = text_.substr(start, pos_ - start);
  if (pos_ < text_.size()) ++pos_;  // the line feed
  if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
  return std::string(content);
}

void SettingsReader::skipRestOfLine() {
  while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
  if (pos_ < text_.size()) ++pos_;
}
