/*
 * Cleans the names players give, picks the text shown for a side and joins such texts into a
 * match's history record.
 */
#include <algorithm>

#include "options/options.h"

std::string cleanName(std::string t) {
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  for (const char separator : {'/', ':', '|'}) std::erase(t, separator);
  return t;
}

std::string displayName(std::uint8_t side, bool computer, std::int32_t level, const std::string& name) {
  // Sides count from 0 in the code and from 1 in the text.
  if (computer) return "Comp " + std::to_string(side + 1) + " l:" + std::to_string(level);
  return name;
}

// beginner and winner index names, so each must be 0 or 1.
std::string historyRecord(std::string_view date, std::string_view timeOfDay, const std::array<std::string, 2>& names,
                          std::uint8_t beginner, std::uint8_t winner) {
  std::string record;
  record.append(date).append(" | ").append(timeOfDay).append(" | ");
  record += names[0] + " / " + names[1] + " | " + "The beginner: " + names[beginner] + "\r\n";
  record += "The WINNER: " + names[winner] + "\r\n";
  return record;
}
