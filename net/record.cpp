// Join codes and the history record of a networked match.
#include <ctime>

#include "net/net.h"
#include "options/options.h"

namespace net {

namespace {

// No i, l or o, which read like 1 and 0.
constexpr std::string_view kCodeAlphabet = "abcdefghjkmnpqrstuvwxyz";

// strftime returns 0 when the text and its terminator do not fit in the 64 bytes; the array then
// holds nothing usable, so the result is empty.
std::string clockText(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  if (std::strftime(text, sizeof text, format, &local) == 0) return "";
  return text;
}

}  // namespace

std::string newJoinCode(std::random_device& random) {
  // Both ends of the distribution count, hence the minus one. Nothing here knows which codes are
  // taken; Rooms::create draws again on a clash.
  std::uniform_int_distribution<std::size_t> letter(0, kCodeAlphabet.size() - 1);
  std::string code;
  for (int k = 0; k < kCodeLetters; ++k) code += kCodeAlphabet[letter(random)];
  return code;
}

// Capitals are lowered and blanks and hyphens skipped before the length is checked, so "AB-c d"
// counts as the four letters "abcd". Any other character outside the alphabet refuses the whole
// code.
std::optional<std::string> normalJoinCode(std::string_view typed) {
  std::string code;
  for (const char c : typed) {
    if (c == ' ' || c == '-') continue;
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    if (kCodeAlphabet.find(lower) == std::string_view::npos) return std::nullopt;
    code += lower;
  }
  if (code.size() != kCodeLetters) return std::nullopt;
  return code;
}

// Needs at least five letters, as substr(5) throws on a shorter code.
std::string shownJoinCode(const std::string& code) { return code.substr(0, 5) + "-" + code.substr(5); }

std::string displayName(const MatchState& state, int side, const std::string& playerName) {
  return ::displayName(static_cast<std::uint8_t>(side), state.comp[side], state.skill[side], playerName);
}

std::array<std::string, 2> dateAndTimeNow() { return {clockText("%x"), clockText("%X")}; }

std::string historyRecord(const MatchState& state, const std::string names[2], std::uint8_t winner,
                          const std::array<std::string, 2>& dateAndTime) {
  // A computer's side is recorded under its "Comp" name, whatever names holds for it.
  const std::array<std::string, 2> shown{displayName(state, 0, names[0]), displayName(state, 1, names[1])};
  return ::historyRecord(dateAndTime[0], dateAndTime[1], shown, state.beginner, winner);
}

}  // namespace net
