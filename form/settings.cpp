// The settings file "tarvik.cfg" (the options and the window position) and the history file.
#include <array>

#include "form/Unit1.h"
#include "records/records.h"

void TForm1::loadSettings() {
  if (!useFiles) return;
  const FileText file = readWholeFile(kSettingsFile);
  if (file.failure) noteFileTrouble(texts::settingsNotRead(kSettingsFile, *file.failure));
  if (!file.text) return;
  const int lines = applySettings(*file.text);
  // A file cut short or spoilt is kept aside before the next save writes over it.
  if (lines < kSettingsLines && file.text->find_first_not_of(" \t\r\n") != std::string::npos) {
    const std::optional<std::string> copy = keepCopyAside(kSettingsFile, *file.text);
    noteFileTrouble(texts::settingsReadInPart(kSettingsFile, lines + 1, copy.value_or("")));
  }
}

void TForm1::noteFileTrouble(const std::string& message) { fileTrouble = texts::sentences(fileTrouble, message); }

void TForm1::setLastMessageWithFileTrouble(const std::string& message) {
  setLastMessage(texts::sentences(message, fileTrouble));
  fileTrouble.clear();
}

int TForm1::applySettings(std::string_view text) {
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
  CheckBox5.checked = read.sound;
  // The window moves once the left edge is read: a bad top line leaves it
  // where the stored left edge put it.
  constexpr int kLinesUpToTheLeftEdge = 15;
  if (lines >= kLinesUpToTheLeftEdge && desktop.moveWindow) desktop.moveWindow(Left, Top);
  return lines;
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
  s.sound = CheckBox5.checked;
  return s;
}

std::string TForm1::settingsText() const { return ::settingsText(settings()); }

void TForm1::FormClose() {
  stopThinking();
  saveSettings();
  // The window closes all the same; a player whose options are lost hears of it first.
  if (fileTrouble.empty()) return;
  settingsLostOnClose = true;
  setLastMessageWithFileTrouble("");
  if (desktop.reportError) desktop.reportError(Lastmessage1.caption);
}

void TForm1::saveSettings() {
  if (!useFiles) return;
  if (const FileFailure failure = saveWholeFile(kSettingsFile, settingsText())) {
    noteFileTrouble(texts::settingsNotWritten(kSettingsFile, *failure));
  }
}

void TForm1::History(std::uint8_t side) {
  appendHistoryRecord(historyRecord(shortDateText(), timeOfDayText(), {nameofplayer(0), nameofplayer(1)},
                                    match.state().beginner, side));
}

void TForm1::appendHistoryRecord(const std::string& record) {
  if (!useFiles) return;
  // The match goes on all the same; the next message says what was lost.
  if (const FileFailure failure = appendWhole(kHistoryFile, record)) {
    noteFileTrouble(texts::recordNotWritten(kHistoryFile, *failure));
  }
}

void TForm1::Edit1Exit(TEdit& sender) { sender.text = cleanName(sender.text); }
