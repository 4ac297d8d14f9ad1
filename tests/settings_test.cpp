// The settings file: what a load puts into the controls, and what a close writes.
#include <filesystem>
#include <utility>

#include "form_fixture.h"

namespace {

// Each test here puts a known text in tarvik.cfg, or none, runs loadSettings, FormClose or both on
// a TForm1, and compares the result with exact values. The load tests snapshot the form into a
// Controls before loading, change that snapshot the way the file should, and compare it with a
// second snapshot, so a control that moved when it should not have fails as surely as one that
// stayed put. The tests of closing compare the file byte for byte, CRLF endings included, with
// this text or one like it.
constexpr const char* kDefaults =
    "0 Random\r\n0 Rnd for comp\r\n1 Rnd first turn\r\n0 Comp1\r\n0 CompType1\r\nPlayer1\r\n0 Comp1\r\n"
    "0 CompType1\r\nPlayer2\r\n32768 Colors\r\n32896\r\n0\r\n255\r\n16711680\r\n122 Position\r\n174\r\n";

// Every value a load can set, and where the window stands.
struct Controls {
  // The members follow the order of the file's sixteen lines, with the window's place added at the
  // end. controls() and allOfFullFile() fill them by position, so a reordering here has to be made
  // there too; swapping two members of the same type would still compile.
  int rnd;
  bool compOnly, firstTurn, comp1;
  int skill1;
  std::string name1;
  bool comp2;
  int skill2;
  std::string name2;
  TColor table, light, dark, side0, side1;
  int left, top;
  // Where moveWindow was last asked to put the window, kept apart from left and top so that a load
  // which sets the fields without moving the window is caught.
  std::pair<int, int> window;
  bool operator==(const Controls&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints both sides of a failed EXPECT_EQ
// with it, instead of a dump of raw bytes.
void PrintTo(const Controls& c, std::ostream* os) {
  *os << c.rnd << ' ' << c.compOnly << c.firstTurn << c.comp1 << ' ' << c.skill1 << " [" << c.name1 << "] " << c.comp2
      << ' ' << c.skill2 << " [" << c.name2 << "] " << c.table << ' ' << c.light << ' ' << c.dark << ' ' << c.side0
      << ' ' << c.side1 << " at " << c.left << ',' << c.top << " window " << c.window.first << ',' << c.window.second;
}

struct LoadCase {
  // Becomes the last part of the test's name, so it must be unique in the list and hold only
  // letters, digits and underscores.
  const char* name;
  const char* file;           // nullptr: no file
  // A plain function pointer, so the lambdas given for it cannot capture; everything they need
  // comes in through the Controls.
  void (*expect)(Controls&);  // turns the controls before the load into those after it
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// Gives both parameterized suites a form whose boxes are all off their defaults, together with a
// recorder for window moves.
class SettingsLoadTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    // The hook only records the request. If a load never calls it, window keeps its starting 122,
    // 174, the same place that kDefaults stores.
    form.desktop.moveWindow = [this](int left, int top) { window = {left, top}; };
    // Every box the other way from its default, so that each box a load sets shows.
    form.CheckBox3.checked = true;
    form.CheckBox4.checked = false;
    form.CheckBox1.checked = true;
    form.CheckBox2.checked = true;
  }
  Controls controls() const {
    return {form.TBRnd1.position(),
            form.CheckBox3.checked,
            form.CheckBox4.checked,
            form.CheckBox1.checked,
            form.TrackBar1.position(),
            form.Edit1.text,
            form.CheckBox2.checked,
            form.TrackBar2.position(),
            form.Edit2.text,
            form.Panel2.color,
            form.Panel3.color,
            form.Panel4.color,
            form.Panel5.color,
            form.Panel6.color,
            form.Left,
            form.Top,
            window};
  }
  TForm1 form;
  std::pair<int, int> window{122, 174};
};

class SettingsLoad : public SettingsLoadTest, public testing::WithParamInterface<LoadCase> {};

// The snapshot has to be taken before loadSettings runs, since expect only changes what the file
// should change and leaves the rest as it was.
TEST_P(SettingsLoad, AppliesEachLineAsTheFileGivesIt) {
  const LoadCase& c = GetParam();
  if (c.file != nullptr) writeFile("tarvik.cfg", c.file);
  Controls expected = controls();
  c.expect(expected);
  form.loadSettings();
  EXPECT_EQ(controls(), expected);
}

void allOfFullFile(Controls& c) {
  c = {5, true, true, true, -2, "Ann", true, 3, "Bob", 1, 2, 3, 4, 5, 300, 200, {300, 200}};
}

// A 0 on every box line clears every box.
void boxesCleared(Controls& c) { c.compOnly = c.firstTurn = c.comp1 = c.comp2 = false; }

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsLoad,
    testing::Values(
        LoadCase{
            "Full",
            "5 Random\r\n1 x\r\n1 x\r\n1 x\r\n-2 x\r\nAnn\r\n1\r\n3\r\nBob\r\n1\r\n2\r\n3\r\n4\r\n5\r\n300\r\n200\r\n",
            allOfFullFile},
        LoadCase{"LineFeedsOnly", "5 Random\n1\n1\n1\n-2\nAnn\n1\n3\nBob\n1\n2\n3\n4\n5\n300\n200\n", allOfFullFile},
        LoadCase{"Defaults", kDefaults,
                 [](Controls& c) {
                   c.compOnly = false;
                   c.firstTurn = true;
                   c.comp1 = c.comp2 = false;
                 }},
        LoadCase{"OutOfRangeClampedToTheTrackBarsAndBoxesTickedAboveZero",
                 "12 Random\r\n-1\r\n2\r\n0\r\n-7\r\nA\r\n0\r\n19\r\nB\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n",
                 [](Controls& c) {
                   c.rnd = 8;
                   c.compOnly = false;
                   c.firstTurn = true;
                   c.comp1 = c.comp2 = false;
                   c.skill1 = kLowestLevel;
                   c.skill2 = kHighestLevel;
                   c.name1 = "A";
                   c.name2 = "B";
                   c.table = 1, c.light = 2, c.dark = 3, c.side0 = 4, c.side1 = 5;
                   c.left = 6, c.top = 7, c.window = {6, 7};
                 }},
        LoadCase{"EndsAfterLine9", "3 Random\r\n0\r\n0\r\n1\r\n4\r\n  lead / er: |x  \r\n-1\r\n-4\r\n\r\n",
                 [](Controls& c) {
                   c.rnd = 3;
                   c.compOnly = false;
                   c.skill1 = 4;
                   c.name1 = "  lead / er: |x  ";  // loaded as stored, not cleaned
                   c.comp2 = false;
                   c.skill2 = -4;
                   c.name2 = "";  // an empty line is an empty name; the colours and the window keep theirs
                 }},
        LoadCase{"OnlyBlankLines", "\r\n \r\n\t\r\n", [](Controls&) {}},
        LoadCase{
            "BadNumberOnLine10",
            "3 Random\r\n0\r\n0\r\n0\r\n0\r\nAnn\r\n0\r\n0\r\nBob\r\ngreen Colors\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n",
            [](Controls& c) {
              c.rnd = 3;
              boxesCleared(c);
              c.name1 = "Ann";
              c.name2 = "Bob";
            }},
        LoadCase{"BadTopLineLeavesTheLeftEdgeApplied",
                 "0\r\n0\r\n0\r\n0\r\n0\r\nA\r\n0\r\n0\r\nB\r\n1\r\n2\r\n3\r\n4\r\n5\r\n-50 Position\r\n12x\r\n",
                 [](Controls& c) {
                   boxesCleared(c);
                   c.name1 = "A";
                   c.name2 = "B";
                   c.table = 1, c.light = 2, c.dark = 3, c.side0 = 4, c.side1 = 5;
                   c.left = -50, c.window = {-50, 174};
                 }},
        LoadCase{"NumberTooBigForThirtyTwoBits", "4294967296 Random\r\n1\r\n", [](Controls&) {}},
        LoadCase{"NegativePositionAndColour",
                 "0\r\n0\r\n0\r\n0\r\n0\r\nA\r\n0\r\n0\r\nB\r\n-1\r\n2\r\n3\r\n4\r\n5\r\n-40 Position\r\n-3\r\n",
                 [](Controls& c) {
                   boxesCleared(c);
                   c.name1 = "A";
                   c.name2 = "B";
                   c.table = 0xFFFFFFFF, c.light = 2, c.dark = 3, c.side0 = 4, c.side1 = 5;
                   c.left = -40, c.top = -3, c.window = {-40, -3};
                 }},
        LoadCase{"Missing", nullptr, [](Controls&) {}}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// A whole file as the game writes it, every value unlike the controls before the
// load: each line, and what it does to them.
struct FileLine {
  const char* text;
  // The calls must run in file order, as the last two each read the edge that the other one sets.
  void (*apply)(Controls&);
};
// The values differ from the snapshot on purpose: a line that was skipped, or applied when it
// should not be, then shows in the comparison.
const FileLine kWholeFile[16] = {
    {"5 Random\r\n", [](Controls& c) { c.rnd = 5; }},
    {"0 Rnd for comp\r\n", [](Controls& c) { c.compOnly = false; }},
    {"1 Rnd first turn\r\n", [](Controls& c) { c.firstTurn = true; }},
    {"0 Comp1\r\n", [](Controls& c) { c.comp1 = false; }},
    {"-2 CompType1\r\n", [](Controls& c) { c.skill1 = -2; }},
    {"Ann\r\n", [](Controls& c) { c.name1 = "Ann"; }},
    {"0 Comp1\r\n", [](Controls& c) { c.comp2 = false; }},
    {"3 CompType1\r\n", [](Controls& c) { c.skill2 = 3; }},
    {"Bob\r\n", [](Controls& c) { c.name2 = "Bob"; }},
    {"1 Colors\r\n", [](Controls& c) { c.table = 1; }},
    {"2\r\n", [](Controls& c) { c.light = 2; }},
    {"3\r\n", [](Controls& c) { c.dark = 3; }},
    {"4\r\n", [](Controls& c) { c.side0 = 4; }},
    {"5\r\n", [](Controls& c) { c.side1 = 5; }},
    {"300 Position\r\n",
     [](Controls& c) {
       // At this point c.top is still 174, so a file of fifteen lines expects the window at 300,
       // 174; the sixteenth line makes it 300, 200.
       c.left = 300, c.window = {300, c.top};
     }},
    {"200\r\n",
     [](Controls& c) {
       c.top = 200, c.window = {c.left, 200};
     }},
};

// The file cut short after each of its lines: the lines it holds are applied,
// every control after them keeps what it had.
class SettingsCutShort : public SettingsLoadTest, public testing::WithParamInterface<int> {};

// One loop builds both the file and the expectation, so the two cannot drift apart for any length.
TEST_P(SettingsCutShort, KeepsTheControlsItNeverReaches) {
  const int lines = GetParam();
  std::string file;
  Controls expected = controls();
  for (int i = 0; i < lines; ++i) {
    file += kWholeFile[i].text;
    kWholeFile[i].apply(expected);
  }
  writeFile("tarvik.cfg", file);
  form.loadSettings();
  EXPECT_EQ(controls(), expected) << "a file of " << lines << " lines: " << file;
}

// Range leaves out its end, so this runs 0 to 16 lines: from an empty file, which exists but sets
// nothing, to the whole one.
INSTANTIATE_TEST_SUITE_P(AfterEachLine, SettingsCutShort, testing::Range(0, 17));

using SettingsFile = FormTest;

TEST_F(SettingsFile, CloseWithDefaultsWritesTheSixteenLines) {
  TForm1 form;
  EXPECT_EQ(form.settings(), Settings{});  // the page starts from the same defaults
  form.FormClose();
  EXPECT_EQ(readFile("tarvik.cfg"), kDefaults);
}

// Two separate forms are used, so that whatever the second one shows beyond its defaults can only
// have come through the file.
TEST_F(SettingsFile, WhatACloseWritesALoadRestores) {
  TForm1 written;
  written.TBRnd1.setPosition(7);
  written.CheckBox3.checked = true;
  written.CheckBox4.checked = false;
  written.CheckBox2.checked = true;
  written.TrackBar1.setPosition(-3);
  written.TrackBar2.setPosition(2);
  written.Edit1.text = " two  words ";
  written.Edit2.text = "";
  // Colours are stored in decimal: 0x123456 is written as 1193046 and 0xFFFFFF as 16777215. The
  // three panels left alone write their defaults.
  written.Panel2.color = 0x123456;
  written.Panel6.color = 0xFFFFFF;
  written.Left = -8;
  written.Top = 9;
  written.FormClose();
  EXPECT_EQ(readFile("tarvik.cfg"),
            "7 Random\r\n1 Rnd for comp\r\n0 Rnd first turn\r\n0 Comp1\r\n-3 CompType1\r\n two  words \r\n1 Comp1\r\n"
            "2 CompType1\r\n\r\n1193046 Colors\r\n32896\r\n0\r\n255\r\n16777215\r\n-8 Position\r\n9\r\n");

  TForm1 read;  // "Random first turn" starts ticked: the stored 0 clears it
  read.loadSettings();
  EXPECT_EQ(read.TBRnd1.position(), 7);
  EXPECT_TRUE(read.CheckBox3.checked);
  EXPECT_FALSE(read.CheckBox4.checked);
  EXPECT_FALSE(read.CheckBox1.checked);
  EXPECT_TRUE(read.CheckBox2.checked);
  EXPECT_EQ(read.TrackBar1.position(), -3);
  EXPECT_EQ(read.TrackBar2.position(), 2);
  EXPECT_EQ(read.Edit1.text, " two  words ");
  EXPECT_EQ(read.Edit2.text, "");
  EXPECT_EQ(read.Panel2.color, 0x123456u);
  EXPECT_EQ(read.Panel6.color, 0xFFFFFFu);
  EXPECT_EQ(read.Left, -8);
  EXPECT_EQ(read.Top, 9);
}

// The old file must survive a write that breaks off, which is why the names in the directory are
// checked as well as the contents.
TEST_F(SettingsFile, AFailedWriteLeavesThePreviousFileWhole) {
  const std::string previous = "5 Random\r\nthe previous file\r\n";
  TForm1 form;
  form.TBRnd1.setPosition(2);
  writeFile("tarvik.cfg", previous);
  {
    // The new settings take 164 bytes, so a limit of 100 stops the write within the ninth line.
    // The previous file is written before the limit starts, and the block ends it before the
    // second close.
    FileSizeLimit diskFillsUp(100);  // the disk fills up in the middle of the write
    form.FormClose();
  }
  EXPECT_EQ(readFile("tarvik.cfg"), previous);
  EXPECT_EQ(namesHere(), std::vector<std::string>{"tarvik.cfg"}) << "the failed temporary file is left behind";

  // Once the disk has room again the new settings replace the old ones.
  form.FormClose();
  EXPECT_EQ(readFile("tarvik.cfg").substr(0, 10), "2 Random\r\n");
  EXPECT_EQ(namesHere(), std::vector<std::string>{"tarvik.cfg"});
}

TEST_F(SettingsFile, StartUpWithoutAFileKeepsTheDefaultsAndTheFirstCloseCreatesIt) {
  TForm1 form;
  start(form);
  EXPECT_EQ(form.Edit1.text, "Player1");
  EXPECT_EQ(form.Panel2.color, clGreen);
  // Starting up must not create the file by itself; only the close below does.
  EXPECT_FALSE(std::filesystem::exists("tarvik.cfg"));
  form.FormClose();
  EXPECT_EQ(readFile("tarvik.cfg"), kDefaults);
}

// The end of a match loads the file again: what the player set in the panel since
// the start, and where the window was put, must come back from it as they stand.
TEST_F(SettingsFile, WhatThePlayerSetSurvivesAMatchEnd) {
  const std::string stored =
      "5 Random\r\n0 Rnd for comp\r\n0 Rnd first turn\r\n0 Comp1\r\n2 CompType1\r\nAnn\r\n1 Comp1\r\n"
      "-3 CompType1\r\nBo\r\n32768 Colors\r\n32896\r\n0\r\n255\r\n16711680\r\n10 Position\r\n20\r\n";
  for (const std::string& line17 : {std::string(), std::string("700 Size\r\n")}) {
    writeFile("tarvik.cfg", stored + line17);
    TForm1 form;
    std::pair<int, int> window;
    form.desktop.moveWindow = [&window](int left, int top) { window = {left, top}; };
    start(form);
    form.TBRnd1.setPosition(1);
    form.Edit1.text = "Cy";
    form.CheckBox2.checked = false;  // the file ticks it
    form.TrackBar2.setPosition(4);
    form.Panel5.color = 0x123456;
    form.Left = 300;  // the window moved by the player
    form.Top = 40;
    window = {300, 40};
    const std::string set = form.settingsText();
    ASSERT_EQ(set.substr(set.size() - line17.size()), line17);
    loseTheLastBattle(form, 1);
    ASSERT_TRUE(form.endtest());
    EXPECT_EQ(form.settingsText(), set) << line17;
    EXPECT_EQ(readFile("tarvik.cfg"), set) << line17;
    EXPECT_EQ(window, std::make_pair(300, 40)) << line17;
    EXPECT_FALSE(stateOf(form).comp[1]) << "the next match takes the options as the player left them";
    EXPECT_EQ(stateOf(form).rndfactor, 1);
  }
}

}  // namespace

// The window's size rides on a seventeenth line, past everything that a reader of
// sixteen lines takes: the sixteen read and write back as they were.
TEST_F(SettingsFile, TheWindowsSizeRidesOnASeventeenthLine) {
  struct Case {
    const char* line17;
    int size;  // 0: no size; the line is not written back
  };
  // The bare 922 is accepted without its word but is written back as "922 Size". A line that does
  // not start with a number counts as no size and is dropped, while the sixteen lines before it
  // are kept.
  for (const Case& c : {Case{"", 0}, Case{"922 Size\r\n", 922}, Case{"922\r\n", 922}, Case{"big Size\r\n", 0}}) {
    TForm1 form;
    writeFile("tarvik.cfg", std::string(kDefaults) + c.line17);
    form.loadSettings();
    // The 0 expected for a missing or unreadable size is the height the form has when no load sets
    // it.
    EXPECT_EQ(form.ClientHeight, c.size) << c.line17;
    EXPECT_EQ(form.settingsText(), std::string(kDefaults) + (c.size > 0 ? "922 Size\r\n" : "")) << c.line17;
  }
}
