// The options' texts without a form: the settings file's lines, names and the history record.
#include "options/options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/shot_search.h"

namespace {

// Seventeen lines, each ended by a carriage return and line feed. A number may be followed by a
// space and a label, while the lines of the two names hold the name alone. The order is fixed,
// since values are recognised by their line and not by their label.
constexpr const char* kWholeFile =
    "5 Random\r\n1 Rnd for comp\r\n0 Rnd first turn\r\n1 Comp1\r\n-2 CompType1\r\nAnn\r\n1 Comp1\r\n3 CompType1\r\n"
    "Bob\r\n1 Colors\r\n2\r\n3\r\n4\r\n-5\r\n300 Position\r\n-200\r\n922 Size\r\n";

}  // namespace

TEST(SettingsText, ReadsEveryLineAndWritesTheSameText) {
  Settings s;
  EXPECT_EQ(readSettings(kWholeFile, s), 17);
  Settings expected;
  expected.rndfactor = 5;
  expected.rndcomponly = true;
  expected.randomFirstTurn = false;
  expected.comp = {true, true};
  expected.skill = {-2, 3};
  expected.name = {"Ann", "Bob"};
  // The last colour is written as -5, which in 32 unsigned bits is 0xFFFFFFFB.
  expected.colors = {1, 2, 3, 4, 0xFFFFFFFB};
  expected.left = 300;
  expected.top = -200;
  expected.clientHeight = 922;
  EXPECT_EQ(s, expected);
  EXPECT_EQ(settingsText(s), kWholeFile);
}

// Each line keeps its line end, so joining the results gives the text back. Anything after the
// last line end is dropped: "A\r\nB" gives only "A\r\n".
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end + 2 - start));
  }
  return lines;
}

// A text cut after any line applies the lines it holds and leaves the rest as
// they were; the count tells how many were applied.
TEST(SettingsText, ACutTextAppliesTheLinesItHoldsOnly) {
  const std::vector<std::string> file = linesOf(kWholeFile);
  const std::vector<std::string> defaults = linesOf(settingsText(Settings{}));
  ASSERT_EQ(file.size(), 17u);
  // Default settings have no size line, so they write one line fewer. The comparison below stays
  // within this list because the seventeenth line is written only once it has been read.
  ASSERT_EQ(defaults.size(), 16u);
  std::string cut;
  // The count runs from the empty text up to and including the whole file.
  for (std::size_t held = 0; held <= file.size(); ++held) {
    Settings s;
    EXPECT_EQ(readSettings(cut, s), static_cast<int>(held));
    const std::vector<std::string> written = linesOf(settingsText(s));
    for (std::size_t i = 0; i < written.size(); ++i) {
      EXPECT_EQ(written[i], i < held ? file[i] : defaults[i]) << "line " << i + 1 << " of a text of " << held;
    }
    // The next line is added after the checks, so at the top of each round cut holds exactly held
    // lines.
    if (held < file.size()) cut += file[held];
  }
}

TEST(SettingsText, OutOfRangeValuesAreClampedAndABadLineStopsTheRead) {
  Settings s;
  s.name[1] = "kept";
  // Flags are clamped like numbers: 2 becomes true and -1 false. The text ends before the ninth
  // line, the second name, which therefore keeps its value.
  EXPECT_EQ(readSettings("99\r\n2\r\n-1\r\n0\r\n-9\r\nA\r\n0\r\n16\r\n", s), 8);
  EXPECT_EQ(s.rndfactor, kHighestRandomFactor);
  EXPECT_TRUE(s.rndcomponly);
  EXPECT_FALSE(s.randomFirstTurn);
  EXPECT_EQ(s.skill[0], kLowestLevel);
  EXPECT_EQ(s.skill[1], kHighestLevel);
  EXPECT_EQ(s.name[1], "kept");
  // Reading into the same settings shows what a bad line leaves: only the 1 before "yes" is
  // applied, and the 1 after it would have turned the random first turn on.
  EXPECT_EQ(readSettings("1\r\nyes\r\n1\r\n", s), 1);
  EXPECT_EQ(s.rndfactor, 1);
  EXPECT_TRUE(s.rndcomponly);  // the bad line and every line after it leave their values
  EXPECT_FALSE(s.randomFirstTurn);
  Settings none;
  EXPECT_EQ(readSettings("not a settings file", none), 0);
  EXPECT_EQ(none, Settings{});
}

TEST(NameCleaning, DropsOuterSpacesAndSeparators) {
  // Only spaces are trimmed, so a leading tab stays. A separator goes without replacement, which
  // leaves both spaces around the colon in the first case.
  const std::pair<const char*, const char*> cases[] = {
      {"  Jo/hn : Smith|  ", "John  Smith"},
      {"   ", ""},
      {"", ""},
      {"/:|//", ""},
      {"\tTab ", "\tTab"},
      {"Ann", "Ann"},
      {" a|b ", "ab"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(cleanName(in), out) << '"' << in << '"';
}

TEST(HistoryRecord, NamesTheSidesTheBeginnerAndTheWinner) {
  // A person appears under the typed name and the level is ignored; a computer appears as its
  // side's number plus its level, and the name is ignored.
  const std::array<std::string, 2> names{displayName(0, false, 3, "Ann"), displayName(1, true, -2, "Bob")};
  // The last two arguments are sides: side 1 began and side 0 won.
  EXPECT_EQ(historyRecord("16.12.2026", "18:40:00", names, 1, 0),
            "16.12.2026 | 18:40:00 | Ann / Comp 2 l:-2 | The beginner: Comp 2 l:-2\r\nThe WINNER: Ann\r\n");
}
