// The settings file "tarvik.cfg" (the options and the window position) and the history file.
#include <array>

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
  Settings read = settings();
  const int lines = readSettings(text, read);
  // The controls take the values in the order of the file's lines, so that
  // their change handlers see the same sequence as a line-by-line load; a
  // value the file never reached is set to what it already is, which changes nothing.
  TBRnd1.setPosition(read.rndfactor);
  CheckBox3.checked = read.rndcomponly;
  CheckBox4.checked = read.randomFirstTurn;
  CheckBox1.checked = read.comp[0];
  TrackBar1.setPosition(read.skill[0]);
  Edit1.text = read.name[0];
  CheckBox2.checked = read.comp[1];
  TrackBar2.setPosition(read.skill[1]);
  Edit2.text = read.name[1];
  const std::array<TPanel*, 5> panels{&Panel2, &Panel3, &Panel4, &Panel5, &Panel6};
  for (std::size_t i = 0; i < panels.size(); ++i) panels[i]->color = read.colors[i];
  Left = read.left;
  Top = read.top;
  ClientHeight = read.clientHeight;
  // The window moves once the left edge is read: a bad top line leaves it
  // where the stored left edge put it.
  constexpr int kLinesUpToTheLeftEdge = 15;
  if (lines >= kLinesUpToTheLeftEdge && desktop.moveWindow) desktop.moveWindow(Left, Top);
}

Settings TForm1::settings() const {
  Settings s;
  s.rndfactor = TBRnd1.position();
  s.rndcomponly = CheckBox3.checked;
  s.randomFirstTurn = CheckBox4.checked;
  s.comp = {CheckBox1.checked, CheckBox2.checked};
  s.skill = {TrackBar1.position(), TrackBar2.position()};
  s.name = {Edit1.text, Edit2.text};
  s.colors = {Panel2.color, Panel3.color, Panel4.color, Panel5.color, Panel6.color};
  s.left = Left;
  s.top = Top;
  s.clientHeight = ClientHeight;
  return s;
}

std::string TForm1::settingsText() const { return ::settingsText(settings()); }

void TForm1::FormClose() {
  stopThinking();
  saveSettings();
}

void TForm1::saveSettings() {
  if (!useFiles) return;
  // Nothing is reported when the save fails: the window closes, or the next match starts, all the same.
  saveWholeFile(kSettingsFile, settingsText());
}

void TForm1::History(std::uint8_t side) {
  appendHistoryRecord(historyRecord(shortDateText(), timeOfDayText(), {nameofplayer(0), nameofplayer(1)},
                                    match.state().beginner, side));
}

void TForm1::appendHistoryRecord(const std::string& record) {
  if (!useFiles) return;
  // A record that cannot be written is lost without notice; the match goes on all the same.
  appendWhole(kHistoryFile, record);
}

void TForm1::Edit1Exit(TEdit& sender) { sender.text = cleanName(sender.text); }
