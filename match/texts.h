// The game's own texts, one home for every front end: the messages that go to
// the last message, the About text and the captions of the window's controls.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/levels.h"
#include "match/match.h"

namespace texts {

// ---- messages ---------------------------------------------------------
// Two sentences in one message: a sentence that ends in ".", "!" or "?" takes no full stop of its own.
inline std::string sentences(const std::string& first, const std::string& second) {
  if (first.empty()) return second;
  if (second.empty()) return first;
  const bool ended = first.ends_with('.') || first.ends_with('!') || first.ends_with('?');
  return first + (ended ? " " : ". ") + second;
}
inline std::string loaded(const std::string& timeOfDay) { return "The game was successfully loaded at " + timeOfDay; }
inline std::string battleEnded(const MatchOutcome& outcome, const std::string& winnerName) {
  if (outcome.kind == MatchOutcome::kDrawnBattle) return "All soljers have died in the batle :( Try again!";
  return winnerName + " have wone last batle!";
}
inline constexpr const char* kOptionsShown = "The game was paused";
inline constexpr const char* kOptionsClosed = "The changes will be applied in a new gamse";
inline constexpr const char* kRestarted = "You have restarted the game";
// The pause command names itself by the caption it had before it was chosen.
inline std::string paused(const std::string& captionBefore) { return "The game was " + captionBefore + "d"; }
inline constexpr const char* pauseCaption(bool paused) { return paused ? "Un&Pause" : "&Pause"; }
inline std::string takenBack(const std::string& name, int computerShots) {
  std::string message = "You have taken back the last shot of " + name;
  if (computerShots > 0) message += " and the computer's reply";
  return message;
}
inline constexpr const char* kWatching = "Watching the last shot again; press on the board to stop";
inline constexpr const char* kWatched = "You have watched the last shot again";
inline constexpr const char* kLookingForHint = "Looking for a good shot...";
inline constexpr const char* kHintShown =
    "Hint: press on the disk the arrow goes through, drag to the arrow's tail and release";
inline constexpr const char* kLastMessagePrefix = "Last message: ";
// A network game whose connection dropped connects again by itself for a while.
inline constexpr const char* kRejoining = "Connection lost; trying to rejoin\u2026";
inline constexpr const char* kRejoined = "Rejoined.";
inline std::string couldNotRejoin(const std::string& reason) { return "Could not rejoin: " + reason + "."; }
// A network game's course, as a guest of a host or of a server sees it.
inline constexpr const char* kJoiningNetworkGame = "Joining the network game...";
inline constexpr const char* kCreatingNetworkGame = "Creating a network game...";
inline constexpr const char* kLeftNetworkGame = "You have left the network game";
inline constexpr const char* kShotNotTaken =
    "The shot was not taken: a network game takes a shot on your turn, released on the board";
inline constexpr const char* kNotAJoinCode = "That is not a join code: it has ten letters, like abcde-fghjk";
inline constexpr const char* kNotAnAddress =
    "That is not an address to join: type HOST:PORT, ws://HOST:PORT or a game's link";
inline std::string hostedNetworkGame(const std::string& shownCode) {
  return "You host a network game with the code " + shownCode + "; it begins when the other player joins";
}
inline std::string createdNetworkGame(const std::string& shownCode) {
  return "You have created a network game with the code " + shownCode + "; it begins when the other player joins";
}
inline std::string networkGameEnded(const std::string& reason) { return "The network game has ended: " + reason; }
inline std::string networkGameNotStarted(const std::string& reason) {
  return "The network game could not start: " + reason;
}
inline std::string notLetIn(const std::string& reason) { return "The host did not let you in: " + reason; }
// Why an attempt to rejoin failed, inside couldNotRejoin.
inline std::string notLetInAgain(const std::string& reason) { return "the host did not let you in: " + reason; }
inline constexpr const char* kConnectionClosed = "the connection to the host closed";
inline std::string joinedGameOf(const std::string& hostName) { return "You have joined the game of " + hostName; }
inline std::string hasJoined(const std::string& name, bool again) {
  return name + (again ? " has joined the game again" : " has joined the game");
}
// A seat that dropped stays its player's, whose game takes it back by itself with the seat's secret;
// one its player gave up is taken by whoever joins with the code.
inline std::string otherLeft(const std::string& reason, const std::string& shownCode) {
  return reason + "; the game waits for them to come back, or for a player with the code " + shownCode +
         " if they gave their seat up";
}
// The news of the moment, then whose turn it is.
inline std::string turnNews(const std::string& news, bool yours, const std::string& otherName) {
  return sentences(news, yours ? "Your turn" : "Turn of " + otherName);
}
// The record's second line names the winner.
inline std::string matchOver(int number, const std::string& record) {
  std::string news = "Match " + std::to_string(number) + " is over";
  const std::size_t lineEnd = record.find("\r\n");
  if (lineEnd != std::string::npos) {
    const std::size_t second = lineEnd + 2;
    news += ": " + record.substr(second, record.find("\r\n", second) - second);
  }
  return news;
}
// A file that could not be read or written: the game goes on, and says what was lost.
inline std::string recordNotWritten(const std::string& file, const std::string& why) {
  return "The record of the match could not be added to " + file + ": " + why;
}
inline std::string settingsNotWritten(const std::string& file, const std::string& why) {
  return "The options could not be saved in " + file + ": " + why;
}
inline std::string settingsNotRead(const std::string& file, const std::string& why) {
  return "The options could not be read from " + file + ": " + why;
}
// A settings file read only up to a line that made no sense; `copy` holds the file as it was, if it could be kept.
inline std::string settingsReadInPart(const std::string& file, int badLine, const std::string& copy) {
  std::string message = "Line " + std::to_string(badLine) + " of " + file +
                        " could not be read, so the options from there on are the game's own";
  return message + (copy.empty() ? "; the file could not be kept aside" : "; the file as it was is kept in " + copy);
}
// A settings file loaded on the page of which only `lines` of its `of` lines could be read, none when it is no settings
// file.
inline std::string settingsFileReadInPart(const std::string& file, int lines, int of) {
  if (lines == 0) return "This file is not a " + file + ": the options stay as they were.";
  return "Only the first " + std::to_string(lines) + " of the " + std::to_string(of) + " lines of this " + file +
         " could be read: the options of the others stay as they were.";
}
// The page's commands for the game's files.
inline std::string saveFileItem(const std::string& file) { return "Save " + file; }
inline std::string loadFileItem(const std::string& file) { return "Load " + file; }
inline std::string showFileItem(const std::string& file) { return "Show " + file; }
// After a person beat the computer, the message of the new match's start
// proposes the level one step stronger, to climb the ladder by.
inline std::string withNextLevelUp(const std::string& message, int level) {
  return message + ". The next level up: " + std::to_string(level) + " " + levelName(level);
}
inline constexpr const char* kAbout =
    "Disk Battle\n\n"
    "Two sides, eight disks each. Press on one of your disks, drag away from it and release: "
    "the disk is shot through its centre, harder the longer the drag. "
    "Knock every disk of the other side off the board to win the battle.";
// The About text with the program's version and what it is.
inline std::string about() {
  return std::string(kAbout) + "\n\nVersion " + DISKBATTLE_VERSION +
         ". A free game under the GNU General Public License, version 3 or later.";
}

// ---- the match's standing -------------------------------------------------
// Always in sight beside the board: which battle, the battles each side has won and the rows of both lines.
// A side without a name (a network game's seat still empty, an edit box cleared) is not left a blank.
inline std::string standing(const MatchStanding& s, const std::array<std::string, 2>& names,
                            const std::array<std::int32_t, 2>& row) {
  const auto shown = [&](int side) { return names[side].empty() ? std::string("(no name)") : names[side]; };
  return "Battle " + std::to_string(s.battle) + ": " + std::to_string(s.won[0]) + " won by " + shown(0) + ", " +
         std::to_string(s.won[1]) + " by " + shown(1) + "; the lines stand on rows " + std::to_string(row[0]) +
         " and " + std::to_string(row[1]);
}
// The end of a match, in sight until the next shot: the last message says the
// game was loaded, as a match's end always has.
inline std::string matchWon(const MatchResult& r, const std::array<std::string, 2>& names) {
  const std::string battles = r.won[r.winner] == 1 ? " battle" : " battles";
  return names[r.winner] + " has won the match, " + std::to_string(r.won[r.winner]) + battles + " to " +
         std::to_string(r.won[1 - r.winner]) + ", its line on row " + std::to_string(r.row[r.winner]);
}

// ---- help -----------------------------------------------------------------
inline constexpr const char* kHelpTitle = "How to play";
// The help's rules and options, for both front ends.
inline constexpr const char* kHelpRules =
    "Two sides each own eight disks on an 8 x 8 board, one on the top row and one on the bottom row; "
    "the turn panel shows the colour of the side to move.\n\n"
    "Shooting: press on one of your disks, drag away from it and release. The disk is shot from the release "
    "point through its centre, faster the longer the drag; the bar beside the turn panel shows the strength "
    "while you drag. Disks slide, strike each other and leave play when their centre passes the board's "
    "edge. The turn passes once everything rests.\n\n"
    "Battles and matches: a side that loses all eight disks loses the battle, and the winner's line starts the "
    "next battle a row further forward, pushing the loser's line back when the two would meet. A line pushed "
    "off the board ends the match, which is added to history.txt, and a new match begins. Both sides losing "
    "their last disks in one shot is a drawn battle, played again. The standing beside the board tells the "
    "battle, the battles won and the rows of the lines, and who won the last match until the next shot.\n\n"
    "Show options: the random factor, which bends shots, and its two switches; for each side whether the "
    "computer plays it and at which level, from @LEVELS@; the names; the colours (double-click one to pick "
    "another); the sound. Names show at once, disk colours at the next battle, everything else at the next "
    "match.\n\n"
    "Take back puts the board back to before your last shot, Watch again plays the last shot once more, "
    "Hint draws an arrow from a good release point through the disk to shoot. The last message is the "
    "game's last word: choose it to read it whole. A double click on the board saves its picture.\n\n";
inline constexpr const char* kHelpWindowKeys =
    "Keys:\n"
    "Ctrl+N  Game > New: a new match with the options of the panel\n"
    "Ctrl+P  Game > Pause: hold the game still; again to go on\n"
    "Ctrl+Z  Game > Take back\n"
    "Ctrl+R  Game > Watch again\n"
    "Ctrl+H  Game > Hint\n"
    "Ctrl+Q  Game > Exit: save the options and close\n"
    "F11  Options > Full screen\n"
    "F1  ? > Help: this page\n"
    "Escape or Enter  close the options panel\n"
    "Alt+G, Alt+O, Alt+? open the menus; the underlined letter chooses an item.";
inline constexpr const char* kHelpPageKeys =
    "Keys:\n"
    "Ctrl+P  Pause: hold the game still; again to go on\n"
    "Ctrl+Z  Take back\n"
    "F11  Full screen\n"
    "F1  Help: this page\n"
    "Escape  close the options or a dialog";
// The help in the window and on the page, whose keys differ.
// The levels' range is the engine's.
inline std::string help(bool window) {
  std::string text = std::string(kHelpRules) + (window ? kHelpWindowKeys : kHelpPageKeys);
  const std::string levels = std::to_string(kLowestLevel) + " to " + std::to_string(kHighestLevel) +
                             " (5, the master, plays the random deviation and the reply; 6 to " +
                             std::to_string(kHighestLevel) +
                             ", its pupils, stand between the others, and the options show each level's place)";
  return text.replace(text.find("@LEVELS@"), 8, levels);
}

// ---- captions ---------------------------------------------------------
// Beside a level's track bar: its number and name, and its place in strength
// at the random factor, "3rd of 15".
inline std::string levelTitle(int level) { return std::to_string(level) + " " + levelName(level); }
inline std::string levelPlace(int level, int rndfactor) {
  const int place = strengthPlace(level, rndfactor);
  const int lastDigit = place % 10;
  const char* suffix = place / 10 % 10 == 1 ? "th"
                       : lastDigit == 1     ? "st"
                       : lastDigit == 2     ? "nd"
                       : lastDigit == 3     ? "rd"
                                            : "th";
  return std::to_string(place) + suffix + " of " + std::to_string(levelsByStrength(rndfactor).size());
}
inline constexpr const char* kLastMessage = "Last message";  // until the first message
inline constexpr const char* kTurn = "Turn";
inline constexpr const char* kOptions = "Options";
inline constexpr const char* kRandomFactor = "Random faktor";
inline constexpr const char* kRandomForCompOnly = "Random for comp only";
inline constexpr const char* kRandomFirstTurn = "Random first turn";
inline constexpr const char* kSkill = "Skill";
inline constexpr const char* kCompName = "Comp. Name:";
inline constexpr const char* kTableColor = "Table color";
inline constexpr const char* kLightSquaresColor = "Light squares color";
inline constexpr const char* kDarkSquaresColor = "Dark squares color";
inline constexpr const char* kClose = "Close";
// "Player1 (" the name ") color": the caption of a side's colour while the options show.
inline std::string playerColor(int side, const std::string& name) {
  return "Player" + std::to_string(side + 1) + " (" + name + ") color";
}
inline constexpr const char* kNew = "&New";
inline constexpr const char* kTakeBack = "&Take back";
inline constexpr const char* kWatchAgain = "&Watch again";
inline constexpr const char* kHint = "&Hint";
inline constexpr const char* kShowOptions = "Show &options";
inline constexpr const char* kFullScreen = "&Full screen";
inline constexpr const char* kAboutItem = "&About";
inline constexpr const char* kHelpItem = "&Help";
inline constexpr const char* kSound = "Sound";
inline constexpr const char* kHostNetworkItem = "H&ost a network game\u2026";
inline constexpr const char* kJoinNetworkItem = "&Join a network game\u2026";
inline constexpr const char* kLeaveNetworkItem = "&Leave the network game";

}  // namespace texts
