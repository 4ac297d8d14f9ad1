// The game goes on whatever happens to its files.
#include <gtest/gtest.h>

#include <filesystem>

#include "form_fixture.h"

namespace {

using FileFaults = FormTest;

constexpr const char* kStored =
    "5 Random\r\n1 Rnd for comp\r\n0 Rnd first turn\r\n0 Comp1\r\n2 CompType1\r\nAnn\r\n0 Comp1\r\n-3 CompType1\r\n"
    "Bo\r\n32768 Colors\r\n32896\r\n0\r\n255\r\n16711680\r\n10 Position\r\n20\r\n";

TEST_F(FileFaults, SettingsFileThatIsAFolder) {
  std::filesystem::create_directory("tarvik.cfg");
  TForm1 form;
  start(form);  // reading a folder fails: the controls keep their defaults
  EXPECT_EQ(form.TBRnd1.position(), 0);
  EXPECT_EQ(form.Panel2.color, clGreen);
  EXPECT_EQ(form.Lastmessage1.caption.value().rfind("The game was successfully loaded at ", 0), 0u);
  form.FormClose();
  EXPECT_TRUE(std::filesystem::is_directory("tarvik.cfg"));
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
  const std::filesystem::path readOnly = "/sys";
  if (std::FILE* probe = std::fopen((readOnly / "tarvik.cfg").c_str(), "wb")) {
    std::fclose(probe);
    GTEST_SKIP() << readOnly << " takes files on this machine";
  }
  const auto here = std::filesystem::current_path();
  std::filesystem::current_path(readOnly);
  TForm1 form;
  stateOf(form).generator.replayFrom(1);
  form.FormCreate();
  form.FormClose();
  loseTheLastBattle(form, 1);
  EXPECT_TRUE(form.endtest());
  std::filesystem::current_path(here);
  EXPECT_FALSE(std::filesystem::exists(readOnly / "tarvik.cfg"));
  EXPECT_FALSE(std::filesystem::exists(readOnly / "history.txt"));
  EXPECT_EQ(stateOf(form).row[0], 1);
}

}  // namespace
