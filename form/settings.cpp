// The settings file "tarvik.cfg" (the options and the window position) and the history file.
#include <algorithm>
#include <sstream>

#include "form/Unit1.h"
#include "records/records.h"

namespace {

constexpr const char* kSettingsFile = "tarvik.cfg";
constexpr const char* kHistoryFile = "history.txt";

}  // namespace

void TForm1::loadSettings() {
  if (!useFiles) return;
  if (const std::optional<std::string> text = readWholeFile(kSettingsFile)) applySettings(*text);
}

void TForm1::applySettings(std::string_view text) {
  SettingsReader reader(text);
  // Each value is applied as soon as it is read: a bad number, or the end of the
  // file, keeps every earlier line and leaves every later control as it was.
  auto setBox = [](TCheckBox& box, std::int32_t v) { box.checked = v > 0; };
  std::optional<std::int32_t> v;
  std::optional<std::string> name;
  if (!(v = reader.number())) return;
  TBRnd1.setPosition(*v);
  if (!(v = reader.number())) return;
  setBox(CheckBox3, *v);
  if (!(v = reader.number())) return;
  setBox(CheckBox4, *v);
  if (!(v = reader.number())) return;
  setBox(CheckBox1, *v);
  if (!(v = reader.number())) return;
  TrackBar1.setPosition(*v);
  if (!(name = reader.line())) return;
  Edit1.text = *name;
  if (!(v = reader.number())) return;
  setBox(CheckBox2, *v);
  if (!(v = reader.number())) return;
  TrackBar2.setPosition(*v);
  if (!(name = reader.line())) return;
  Edit2.text = *name;
  for (TPanel* panel : {&Panel2, &Panel3, &Panel4, &Panel5, &Panel6}) {
    if (!(v = reader.number())) return;
    panel->color = static_cast<TColor>(*v);
  }
  // The window moves with each coordinate as it is read, so that a bad top line
  // leaves the window where the stored left edge put it.
  auto moveWindow = [this] {
    if (desktop.moveWindow) desktop.moveWindow(Left, Top);
  };
  if (!(v = reader.number())) return;
  Left = *v;
  moveWindow();
  if (!(v = reader.number())) return;
  Top = *v;
  moveWindow();
  // A seventeenth line, which a reader of sixteen lines never reaches; without
  // it the size stays as it is (0 at the start: no stored size), and a size of
  // 0 or below is none.
  if (!(v = reader.number())) return;
  ClientHeight = std::max(0, *v);
}

std::string TForm1::settingsText() const {
  auto flag = [](const TCheckBox& box) { return box.checked ? "1" : "0"; };
  std::ostringstream out;
  out << TBRnd1.position() << " Random\r\n"
      << flag(CheckBox3) << " Rnd for comp\r\n"
      << flag(CheckBox4) << " Rnd first turn\r\n"
      << flag(CheckBox1) << " Comp1\r\n"
      << TrackBar1.position() << " CompType1\r\n"
      << Edit1.text << "\r\n"
      << flag(CheckBox2) << " Comp1\r\n"
      << TrackBar2.position() << " CompType1\r\n"
      << Edit2.text << "\r\n"
      << static_cast<std::int32_t>(Panel2.color) << " Colors\r\n"
      << static_cast<std::int32_t>(Panel3.color) << "\r\n"
      << static_cast<std::int32_t>(Panel4.color) << "\r\n"
      << static_cast<std::int32_t>(Panel5.color) << "\r\n"
      << static_cast<std::int32_t>(Panel6.color) << "\r\n"
      << Left << " Position\r\n"
      << Top << "\r\n";
  if (ClientHeight > 0) out << ClientHeight << " Size\r\n";
  return out.str();
}

void TForm1::FormClose() {
  stopThinking();
  if (!useFiles) return;
  // Nothing is reported when the save fails: the window closes all the same.
  saveWholeFile(kSettingsFile, settingsText());
}

void TForm1::History(std::uint8_t side) {
  appendHistoryRecord(shortDateText() + " | " + timeOfDayText() + " | " + nameofplayer(0) + " / " + nameofplayer(1) +
                      " | " + "The beginner: " + nameofplayer(match.state().beginner) + "\r\n" +
                      "The WINNER: " + nameofplayer(side) + "\r\n");
}

void TForm1::appendHistoryRecord(const std::string& record) {
  if (!useFiles) return;
  // A record that cannot be written is lost without notice; the match goes on all the same.
  appendWhole(kHistoryFile, record);
}

void TForm1::Edit1Exit(TEdit& sender) { sender.text = cleanName(sender.text); }
