// The game goes on whatever happens to its files.
#include <gtest/gtest.h>

#include <filesystem>

#include "form_fixture.h"

namespace {

using FileFaults = FormTest;

// These tests put a fault in the way of tarvik.cfg or history.txt in the current folder, drive a
// TForm1 through its start, a match's end or its close, and check that play goes on. The faults
// are a folder under the file's name, a size limit, a full device, a folder that takes no files,
// and damaged text. The results are read from the files left on disk and from the caption of
// Lastmessage1, where a failed read or write is told. Most faults stand before the form starts,
// because starting is what reads the settings.
constexpr const char* kStored =
    "5 Random\r\n1 Rnd for comp\r\n0 Rnd first turn\r\n0 Comp1\r\n2 CompType1\r\nAnn\r\n0 Comp1\r\n-3 CompType1\r\n"
    "Bo\r\n32768 Colors\r\n32896\r\n0\r\n255\r\n16711680\r\n10 Position\r\n20\r\n";

TEST_F(FileFaults, SettingsFileThatIsAFolder) {
  std::filesystem::create_directory("tarvik.cfg");
  TForm1 form;
  start(form);  // reading a folder fails: the controls keep their defaults
  EXPECT_EQ(form.TBRnd1.position(), 0);
  EXPECT_EQ(form.Panel2.color, clGreen);
  // With a start position of 0, rfind can match only at index 0, so this tests how the caption
  // begins; the rest of it may vary.
  EXPECT_EQ(form.Lastmessage1.caption.value().rfind("The game was successfully loaded at ", 0), 0u);
  form.FormClose();
  EXPECT_TRUE(std::filesystem::is_directory("tarvik.cfg"));
  // The close tried to save over a folder. The list of names shows that it left no other file
  // behind in the attempt.
  EXPECT_EQ(namesHere(), std::vector<std::string>{"tarvik.cfg"});
}

TEST_F(FileFaults, AFullDiskKeepsTheSettingsAndLeavesNoHalfRecord) {
  writeFile("tarvik.cfg", kStored);
  writeFile("history.txt", "old record\r\nThe WINNER: Ann\r\n");
  TForm1 form;
  start(form);
  EXPECT_EQ(form.Edit1.text, "Ann");
  form.Edit1.text = "Changed";
  {
    // history.txt already holds 29 bytes, so 11 more fit under the limit: a record could be begun
    // but not finished. That is why the old text is compared in full below. The limit lasts only
    // for this block, so the checks after it run without it.
    FileSizeLimit limit(40);  // room for neither the settings nor a record
    form.FormClose();
    loseTheLastBattle(form, 1);
    EXPECT_TRUE(form.endtest());  // the match ends and a new one starts
  }
  EXPECT_EQ(readFile("tarvik.cfg"), kStored);
  EXPECT_EQ(namesHere(), (std::vector<std::string>{"history.txt", "tarvik.cfg"}));
  EXPECT_EQ(readFile("history.txt"), "old record\r\nThe WINNER: Ann\r\n");
  EXPECT_EQ(stateOf(form).row[0], 1);
  EXPECT_TRUE(form.Timer1.enabled());
}

// A folder in which nothing can be created, even by the superuser.
TEST_F(FileFaults, AFolderThatTakesNoFiles) {
  // The kernel's sysfs refuses new files whatever the user's rights, where a folder merely marked
  // read-only would not stop the superuser.
  const std::filesystem::path readOnly = "/sys";
  if (std::FILE* probe = std::fopen((readOnly / "tarvik.cfg").c_str(), "wb")) {
    std::fclose(probe);
    GTEST_SKIP() << readOnly << " takes files on this machine";
  }
  const auto here = std::filesystem::current_path();
  // The form opens its files by bare names, so changing the current folder is enough to send both
  // of them here.
  std::filesystem::current_path(readOnly);
  TForm1 form;
  stateOf(form).generator.replayFrom(1);
  form.FormCreate();
  form.FormClose();
  loseTheLastBattle(form, 1);
  EXPECT_TRUE(form.endtest());
  // The checks before this line are EXPECTs, which do not leave the test when they fail. An ASSERT
  // there could return early and leave the process in this folder for the tests that follow.
  std::filesystem::current_path(here);
  // Both losses are told, each file by its name.
  const std::string message = form.Lastmessage1.caption;
  // The settings were lost at the close, before the match ended, yet the message written at the
  // match's end still tells of them beside the lost record.
  EXPECT_NE(message.find("The record of the match could not be added to history.txt: "), std::string::npos) << message;
  EXPECT_NE(message.find("The options could not be saved in tarvik.cfg: "), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(readOnly / "tarvik.cfg"));
  EXPECT_FALSE(std::filesystem::exists(readOnly / "history.txt"));
  EXPECT_EQ(stateOf(form).row[0], 1);
}

// A record or settings that cannot be written are named in the last message, with the reason, and the game goes on.
struct LostWrite {
  // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  // Lays the fault in the current folder. A plain function pointer takes only lambdas without
  // captures.
  void (*spoil)();
  const char* told;  // what the last message holds after the match's end
};

// GoogleTest finds this by its argument's type; without it a failing case would be printed as raw
// bytes.
void PrintTo(const LostWrite& c, std::ostream* os) { *os << c.name; }

// FormTest is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class LostWrites : public FormTest, public testing::WithParamInterface<LostWrite> {};

// The fault is laid before the form exists, so it is there for reads and writes alike. The form is
// never closed here, so the settings case also shows that saving the options is tried before any
// close.
TEST_P(LostWrites, AreToldAtTheMatchsEnd) {
  GetParam().spoil();
  TForm1 form;
  start(form);
  loseTheLastBattle(form, 1);
  EXPECT_TRUE(form.endtest());
  const std::string message = form.Lastmessage1.caption;
  EXPECT_EQ(message.rfind("The game was successfully loaded at ", 0), 0u) << message;
  EXPECT_NE(message.find(GetParam().told), std::string::npos) << message;
  EXPECT_EQ(stateOf(form).row[0], 1);
  EXPECT_TRUE(form.Timer1.enabled());
  // Trouble is cleared once it has been told, so a later message does not repeat it.
  EXPECT_TRUE(form.fileTrouble.empty()) << "told once";
}

// A folder already fails when opened for writing, while /dev/full opens normally and fails only
// when bytes reach it, so the two history cases fail at different steps. The first expected text
// starts with the full stop that ends the loading sentence, which pins how the two are joined.
INSTANTIATE_TEST_SUITE_P(
    Files, LostWrites,
    testing::Values(LostWrite{"HistoryAFolder", [] { std::filesystem::create_directory("history.txt"); },
                              ". The record of the match could not be added to history.txt: Is a directory"},
                    LostWrite{"HistoryOnAFullDevice",
                              [] { std::filesystem::create_symlink("/dev/full", "history.txt"); },
                              "could not be added to history.txt: No space left on device"},
                    LostWrite{"SettingsAFolder", [] { std::filesystem::create_directory("tarvik.cfg"); },
                              "The options could not be saved in tarvik.cfg: "}),
    [](const testing::TestParamInfo<LostWrite>& info) { return std::string(info.param.name); });

TEST_F(FileFaults, SettingsLostAtTheCloseAreReported) {
  std::filesystem::create_directory("tarvik.cfg");
  TForm1 form;
  std::vector<std::string> reports;
  // Set before the start so that reports from there on are caught. Just one is expected: the
  // failed read appears only in the caption, the failed save in both places.
  form.desktop.reportError = [&](const std::string& text) { reports.push_back(text); };
  start(form);
  EXPECT_NE(form.Lastmessage1.caption.value().find("The options could not be read from tarvik.cfg: Is a directory"),
            std::string::npos)
      << form.Lastmessage1.caption.value();
  form.Edit1.text = "Changed";
  form.FormClose();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("The options could not be saved in tarvik.cfg: ", 0), 0u) << reports[0];
  EXPECT_EQ(form.Lastmessage1.caption.value(), reports[0]);
  EXPECT_TRUE(form.settingsLostOnClose);
}

TEST_F(FileFaults, ASettingsFileThatDoesNotReadWholeIsKeptAside) {
  // Turns the first line from "5 Random" into "x Random", which no longer starts with a number.
  const std::string damaged = std::string("x") + std::string(kStored).substr(1);
  writeFile("tarvik.cfg", damaged);
  TForm1 form;
  start(form);
  EXPECT_EQ(form.Edit1.text, "Player1");  // line 1 failed: nothing after it is read
  EXPECT_NE(form.Lastmessage1.caption.value().find(
                ". Line 1 of tarvik.cfg could not be read, so the options from there on are the game's own; "
                "the file as it was is kept in tarvik.cfg.bad"),
            std::string::npos)
      << form.Lastmessage1.caption.value();
  EXPECT_EQ(readFile("tarvik.cfg.bad"), damaged);
  form.FormClose();
  EXPECT_EQ(readFile("tarvik.cfg.bad"), damaged);
  // The close writes a fresh file from the controls, so its first line holds the default 0 and not
  // the stored 5. Those ten characters include the line end.
  EXPECT_EQ(readFile("tarvik.cfg").substr(0, 10), "0 Random\r\n");

  // The same damage again keeps the one copy; other damage takes a name of its own.
  writeFile("tarvik.cfg", damaged);
  start(form);
  EXPECT_EQ(namesHere(), (std::vector<std::string>{"tarvik.cfg", "tarvik.cfg.bad"}));
  // The first two lines take 26 characters, so a cut at 40 falls inside the third and leaves "0
  // Rnd first tu". This differs from the copy already kept, so it goes to a second name.
  const std::string cutShort = std::string(kStored).substr(0, 40);
  writeFile("tarvik.cfg", cutShort);
  start(form);
  EXPECT_NE(form.Lastmessage1.caption.value().find("kept in tarvik.cfg.bad2"), std::string::npos);
  EXPECT_EQ(readFile("tarvik.cfg.bad"), damaged);
  EXPECT_EQ(readFile("tarvik.cfg.bad2"), cutShort);

  // A whole file, and an empty one, have nothing to keep.
  writeFile("tarvik.cfg", kStored);
  start(form);
  writeFile("tarvik.cfg", "");
  start(form);
  EXPECT_EQ(form.Lastmessage1.caption.value().find("tarvik.cfg"), std::string::npos);
  EXPECT_EQ(namesHere(), (std::vector<std::string>{"tarvik.cfg", "tarvik.cfg.bad", "tarvik.cfg.bad2"}));
}

}  // namespace
