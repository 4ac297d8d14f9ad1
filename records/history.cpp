// The match history file and the cleaning of the names written into it.
#include "records/history.h"

#include <algorithm>
#include <fstream>

#include "toolkit/clock_text.h"
#include "window/Unit1.h"

namespace {

constexpr const char* kHistoryFile = "history.txt";

}  // namespace

void TForm1::History(std::uint8_t side) {
  if (!useFiles) return;
  // A record that cannot be written is lost without notice; the match restarts all the same.
  const std::string record = shortDateText() + " | " + timeOfDayText() + " | " + nameofplayer(0) + " / " +
                             nameofplayer(1) + " | " + "The beginner: " + nameofplayer(beginner) + "\r\n" +
                             "The WINNER: " + nameofplayer(side) + "\r\n";
  std::ofstream file(kHistoryFile, std::ios::binary | std::ios::app);
  if (file) file.write(record.data(), static_cast<std::streamsize>(record.size()));
}

std::string cleanName(std::string t) {
  // The history lines use "/", ":" and "|" as separators.
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  while (!t.empty() && t.back() == ' ') t.pop_back();
  for (const char separator : {'/', ':', '|'}) std::erase(t, separator);
  return t;
}

void TForm1::Edit1Exit(TEdit& sender) { sender.text = cleanName(sender.text); }
