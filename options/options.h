// The player's options as plain values, and the texts the game keeps of them:
// the settings file's lines, the names as the history writes them, a finished
// match's history record. Plain C++, no files: the desktop reads and writes
// "tarvik.cfg" and "history.txt", the page keeps the same texts in its storage.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The files the game keeps, in the current folder on the desktop, under these
// names in the page's storage and downloads; and the page's download of the board picture.
inline constexpr const char* kSettingsFile = "tarvik.cfg";
inline constexpr const char* kHistoryFile = "history.txt";
inline constexpr const char* kPictureFile = "board.png";

// The lines of a settings file read whole: the options and the window's place.
inline constexpr int kSettingsLines = 16;

// The random factor's range is 0..kHighestRandomFactor.
inline constexpr std::int32_t kHighestRandomFactor = 8;

// Everything the settings file holds, in the order of its lines.
struct Settings {
  std::int32_t rndfactor = 0;           // the random factor, 0..8
  bool rndcomponly = false;             // the random factor bends the computer's shots only
  bool randomFirstTurn = true;          // a random side begins each match
  std::array<bool, 2> comp{};           // whether the computer plays side 0, side 1
  std::array<std::int32_t, 2> skill{};  // each side's level, kLowestLevel..kHighestLevel
  std::array<std::string, 2> name{"Player1", "Player2"};
  // Colours as 0x00BBGGRR: the table, the light squares, the dark squares,
  // side 0's disks, side 1's disks.
  std::array<std::uint32_t, 5> colors{0x008000, 0x008080, 0x000000, 0x0000FF, 0xFF0000};
  // The window's top left corner on the screen, in screen pixels.
  std::int32_t left = 122;
  std::int32_t top = 174;
  // The height of the game's client area in screen pixels (461 at the natural
  // size); 0 when no size is stored.
  std::int32_t clientHeight = 0;
  // Whether the game makes its sounds; kept on an eighteenth line only when off.
  bool sound = true;

  bool operator==(const Settings&) const = default;
};

// The lines of the settings file, applied to `settings` one by one as they are
// read: a bad number, or the end of the text, keeps every earlier line and
// leaves every later value as it was. The random factor and the levels are
// clamped into their ranges, a box is ticked by a number above 0, a size below
// 0 is none, the sound is on above 0 and off otherwise; names are taken as
// stored, not cleaned. Returns how many lines were applied (0..18).
int readSettings(std::string_view text, Settings& settings);

// The settings file's text: sixteen lines ended by CR LF, a seventeenth with
// the size when one is stored, and an eighteenth when the sound is off (after
// a seventeenth of size 0 when none is stored).
std::string settingsText(const Settings& settings);

// Drops outer spaces and every "/", ":" and "|": the history lines use them as separators.
std::string cleanName(std::string text);

// A side's name as the game shows and records it: "Comp 1 l:3" for the
// computer at level 3 on side 0, otherwise the name the player gave.
std::string displayName(std::uint8_t side, bool computer, std::int32_t level, const std::string& name);

// The two lines the history keeps for a finished match, each ended by CR LF:
// the date, the time of day, both sides' display names and the beginner's,
// then the winner's.
std::string historyRecord(std::string_view date, std::string_view timeOfDay, const std::array<std::string, 2>& names,
                          std::uint8_t beginner, std::uint8_t winner);

// The settings file's lines, one at a time.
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
