// The options panel's handlers and the menu commands, on a form without a window.
#include <QImage>
#include <filesystem>
#include <vector>

#include "form_fixture.h"

namespace {

// Each test drives the form's handlers by hand and then reads back widgets, pictures and match
// state. SetUp starts a match on the form, so each test, also in the two fixtures derived from
// this one, begins with a freshly set-up battle whose first tick is still to come. Where a handler
// needs the outside world, the test puts its own lambda into form.desktop beforehand, and that
// lambda records the call or supplies the user's answer.
class OptionsPanel : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    start(form);
  }
  // True when a pixel of the two rectangles differs between the pictures.
  static bool differs(const TImage& a, const QImage& b, int top, int bottom) {
    // The rows run from top up to but not including bottom, over the full width of a, so b must be
    // at least as large. A range of 0 to 45 compares rows 0 to 44.
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < a.width(); ++x) {
        if (a.Canvas.image().pixel(x, y) != b.pixel(x, y)) return true;
      }
    }
    return false;
  }
  TForm1 form;
};

TEST_F(OptionsPanel, OpeningFreezesTheGameAndNamesTheColourPanelsAfterThePlayers) {
  form.Edit2.text = "Zed";
  form.Showoptions1Click();
  EXPECT_TRUE(form.GroupBox1.visible);
  EXPECT_EQ(form.Lastmessage1.caption, "The game was paused");
  EXPECT_EQ(form.Panel5.caption, "Player1 (Player1) color");
  EXPECT_EQ(form.Panel6.caption, "Player2 (Zed) color");
  // Disks 1 to 8 belong to side 0 and 9 to 16 to side 1, so disks 1 and 16 stand for one side
  // each.
  EXPECT_EQ(form.CheckBox1.color, form.diskColors[1]);
  EXPECT_EQ(form.CheckBox2.color, form.diskColors[16]);

  // A shot fired while the panel is open stands still until it closes.
  runUntilStopped(form);  // the first tick passes the turn
  // The ticks below are called by hand, so their number is exact.
  form.Timer1.setEnabled(false);
  const int disk = stateOf(form).turn == 0 ? 4 : 12;
  form.selected = disk;
  const long double x = stateOf(form).disks[disk].x;
  const long double y = stateOf(form).disks[disk].y;
  // The release is 30 pixels left of the centre, and a disk flies away from the drag, so this shot
  // goes right. That is why only x is expected to grow after the panel closes.
  form.Image1MouseUp(static_cast<int>(x) - 30, static_cast<int>(y));
  // Fifty ticks would move a shot disk visibly; the exact comparison after them shows that it has
  // not moved at all.
  for (int i = 0; i < 50; ++i) form.Timer1Timer();
  EXPECT_EQ(stateOf(form).disks[disk].x, x);
  EXPECT_EQ(stateOf(form).disks[disk].y, y);

  form.Edit2.text = "Changed later";
  form.BtnClose1Click();
  EXPECT_FALSE(form.GroupBox1.visible);
  EXPECT_EQ(form.Lastmessage1.caption, "The changes will be applied in a new gamse");
  EXPECT_EQ(form.Panel6.caption, "Player2 (Zed) color") << "captions change only when the panel opens";
  form.Timer1Timer();
  EXPECT_GT(stateOf(form).disks[disk].x, x);
}

TEST_F(OptionsPanel, ClosingRedrawsTheNameBandsAtOnceAndNothingElse) {
  // The deep copy keeps the picture from before the panel opens, whatever is painted later.
  const QImage before = form.Image1.Canvas.image().copy();
  form.Showoptions1Click();
  // A non-zero bar gives the closing something to clear.
  form.ProgressBar1.setPosition(5);
  form.Edit1.text = "Somebody else";
  form.Panel2.color = clWhite;  // a table colour waits for the next match
  form.BtnClose1Click();
  EXPECT_EQ(form.ProgressBar1.position(), 0);
  EXPECT_TRUE(differs(form.Image1, before, 0, 45)) << "the top band shows the new name";
  // The top name runs a few rows past its band; the board below it stays as it was.
  EXPECT_FALSE(differs(form.Image1, before, 60, 461)) << "the board and the bottom band stay as they were";

  // A new match takes up the colour that closing the panel left waiting; the pixel lies on the
  // bare table.
  form.New1Click();
  EXPECT_EQ(form.Image1.Canvas.pixel(20, 200), clWhite);
}

TEST_F(OptionsPanel, TrackBarsShowTheirPositionOnTheBar) {
  struct Case {
    TTrackBar* bar;
    int position;
    int shown;
  };
  // TBRnd1 shows its position unchanged, while the two level bars show twice the distance from
  // zero: -3 gives 6 and 4 gives 8.
  for (const Case& c : {Case{&form.TBRnd1, 5, 5}, Case{&form.TBRnd1, 8, 8}, Case{&form.TrackBar2, -3, 6},
                        Case{&form.TrackBar1, 4, 8}, Case{&form.TrackBar1, -1, 2}}) {
    c.bar->setPosition(c.position);
    EXPECT_EQ(form.ProgressBar1.position(), c.shown) << "position " << c.position;
    // The same exit handler serves all three track bars and empties the progress bar.
    form.TrackBar1Exit();
    EXPECT_EQ(form.ProgressBar1.position(), 0);
  }
}

TEST_F(OptionsPanel, ASettingsLoadShowsTheLastChangedTrackBarOnTheBar) {
  // The eighth line, -3, is the level of side 1 and the last track bar value in the text. It shows
  // as 2 * 3 = 6, replacing what the random factor of 2 on the first line would show.
  writeFile("tarvik.cfg", "2\r\n0\r\n0\r\n0\r\n0\r\nA\r\n0\r\n-3\r\n");
  form.loadSettings();
  EXPECT_EQ(form.ProgressBar1.position(), 6);
  form.New1Click();  // battle set-up clears it
  EXPECT_EQ(form.ProgressBar1.position(), 0);
}

TEST_F(OptionsPanel, TheColourDialogKeepsItsLastColourAndCancellingChangesNothing) {
  std::vector<TColor> offered;
  // The lambda holds this variable by reference, so each new value below becomes the dialog's next
  // answer; an empty one means cancel.
  std::optional<TColor> answer = clRed;
  form.desktop.chooseColor = [&](TColor initial) {
    offered.push_back(initial);
    return answer;
  };
  form.Panel2DblClick(form.Panel3);
  EXPECT_EQ(form.Panel3.color, clRed);
  answer = std::nullopt;
  form.Panel2DblClick(form.Panel2);
  EXPECT_EQ(form.Panel2.color, clGreen);
  answer = 0x010203;
  form.Panel2DblClick(form.Panel6);
  EXPECT_EQ(form.Panel6.color, 0x010203u);
  // The second offer is red although Panel2 is green, so the dialog starts from its own last
  // colour and not from the panel's. The third is red again because cancelling left that colour
  // alone.
  EXPECT_EQ(offered, (std::vector<TColor>{clBlack, clRed, clRed}));
}

class MenuCommands : public OptionsPanel {};

TEST_F(MenuCommands, PauseFlipsItsCheckMarkCaptionAndMessage) {
  // Ctrl+N is 16462 and Ctrl+Q 16465, so by the letters' order 16464 is Ctrl+P.
  EXPECT_EQ(form.Pause1.shortCut, 16464);
  form.Pause1Click();
  EXPECT_TRUE(form.Pause1.checked);
  EXPECT_EQ(form.Pause1.caption, "Un&Pause");
  EXPECT_EQ(form.Lastmessage1.caption, "The game was &Paused");
  EXPECT_TRUE(form.Timer1.enabled());
  form.Timer1Timer();
  EXPECT_TRUE(form.Timer1.enabled()) << "a paused tick does nothing, not even pass the turn";

  form.Pause1Click();
  EXPECT_FALSE(form.Pause1.checked);
  EXPECT_EQ(form.Pause1.caption, "&Pause");
  EXPECT_EQ(form.Lastmessage1.caption, "The game was Un&Paused");
  // The board is at rest, so one tick that is no longer held back passes the turn and stops the
  // timer.
  form.Timer1Timer();
  EXPECT_FALSE(form.Timer1.enabled());
}

TEST_F(MenuCommands, MessagesGoToTheLastMessageItemAndTheAboutTextToAMessageBox) {
  std::vector<std::string> shown;
  form.desktop.showMessage = [&](const std::string& text) { shown.push_back(text); };
  const std::string loaded = form.Lastmessage1.caption;
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. The time after the prefix changes from run to run and is not compared.
  EXPECT_EQ(loaded.rfind("The game was successfully loaded at ", 0), 0u);
  form.Lastmessage1Click();
  form.About1Click();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "Last message: " + loaded);
  EXPECT_NE(shown[1].find("Disk Battle"), std::string::npos);
  // The version macro must be a string literal, because it is joined to the text before it at
  // compile time.
  EXPECT_NE(shown[1].find("Version " DISKBATTLE_VERSION), std::string::npos) << shown[1];
  EXPECT_EQ(form.Lastmessage1.caption, loaded) << "About leaves the last message alone";
  // Help opens a page of the rules, the controls and the keys.
  std::string page;
  form.desktop.showPage = [&](const std::string& title, const std::string& text) { page = title + "\n" + text; };
  ASSERT_TRUE(form.Help1.enabled);
  form.Help1Click();
  for (const char* part : {"How to play", "drag away from it and release", "Ctrl+N", "Ctrl+P", "Ctrl+Z", "Ctrl+R",
                           "Ctrl+H", "Ctrl+Q", "F11", "F1", "Escape or Enter", "-4 to 15"}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(form.Lastmessage1.caption, loaded);

  form.New1Click();
  EXPECT_EQ(form.Lastmessage1.caption, "You have restarted the game");
  EXPECT_EQ(shown.size(), 2u) << "the game opens no message box of its own accord";
  EXPECT_TRUE(form.Lastmessage1.isDefault);
  EXPECT_EQ(form.New1.shortCut, 16462);   // Ctrl+N
  EXPECT_EQ(form.Exit1.shortCut, 16465);  // Ctrl+Q
}

TEST_F(MenuCommands, NewStopsAShotAndTakesTheOptionsOfThePanel) {
  runUntilStopped(form);
  // The shot must come from the side on turn; 1 and 9 are the first disks of the two sides.
  form.selected = stateOf(form).turn == 0 ? 1 : 9;
  form.Image1MouseUp(0, 0);
  // One tick leaves the shot under way, so the new match has to stop it.
  form.Timer1Timer();
  form.CheckBox2.checked = true;
  form.TrackBar2.setPosition(-2);
  form.New1Click();
  EXPECT_TRUE(stateOf(form).comp[1]);
  EXPECT_EQ(stateOf(form).skill[1], -2);
  for (int i = 1; i <= kDisks; ++i) EXPECT_EQ(stateOf(form).disks[i].speed, 0.0L) << "disk " << i;
}

TEST_F(MenuCommands, ExitClosesTheWindow) {
  int closed = 0;
  form.desktop.closeWindow = [&] { ++closed; };
  form.Exit1Click();
  EXPECT_EQ(closed, 1);
}

struct SaveCase {
  const char* name;
  const char* folder;  // made inside the test's directory
  const char* chosen;
  const char* written;  // the file that must hold the bitmap
};

// GoogleTest finds this function through the namespace of SaveCase, so the two must stay together.
// Without it a failing case would print as raw bytes.
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

// The tests written with TEST_F on this fixture have no parameter and must not call GetParam.
class PictureSave : public OptionsPanel, public testing::WithParamInterface<SaveCase> {};

TEST_P(PictureSave, WritesABitmapOfTheBoardUnderTheChosenName) {
  const SaveCase& c = GetParam();
  // This path is relative while the chosen one starts at dir_; they name the same folder because
  // the test runs with dir_ as its working directory.
  std::filesystem::create_directories(c.folder);
  std::string filter;
  form.desktop.chooseSaveFile = [&](const std::string& f) -> std::optional<std::string> {
    filter = f;
    return (dir_ / c.folder / c.chosen).string();
  };
  int errors = 0;
  form.desktop.reportError = [&](const std::string&) { ++errors; };
  form.Image1DblClick();
  EXPECT_EQ(filter, "Bitmaps (*.bmp)|*.bmp");
  EXPECT_EQ(errors, 0);
  const std::string written = (dir_ / c.folder / c.written).string();
  // A bitmap file begins with the letters BM, whatever its extension says.
  EXPECT_EQ(readFile(written).substr(0, 2), "BM") << written;
  QImage saved;
  ASSERT_TRUE(saved.load(QString::fromStdString(written), "BMP"));
  // Comparing two QImages also compares their formats, so both are brought to the same one first.
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32),
            form.Image1.Canvas.image().convertToFormat(QImage::Format_RGB32));
  // A second entry would mean that the picture was also written under another name, such as board
  // beside board.bmp.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / c.folder), {}), 1) << "one file written";
}

// The extension is added only when the whole path has no dot: plain/board becomes board.bmp, but
// my.pictures/board stays board. The first case therefore also needs a dir_ without a dot in its
// path.
INSTANTIATE_TEST_SUITE_P(Names, PictureSave,
                         testing::Values(SaveCase{"NoDotGetsBmp", "plain", "board", "board.bmp"},
                                         SaveCase{"OtherExtensionStillABitmap", "plain", "board.png", "board.png"},
                                         SaveCase{"DotInTheFolderCounts", "my.pictures", "board", "board"}),
                         [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST_F(PictureSave, AFailedSaveIsReportedAndTheGameGoesOn) {
  // A plain file stands where the path needs a folder, so the save must fail whatever rights the
  // user has.
  writeFile("not-a-folder", "x");
  form.desktop.chooseSaveFile = [](const std::string&) { return std::optional<std::string>("not-a-folder/board"); };
  std::vector<std::string> errors;
  form.desktop.reportError = [&](const std::string& text) { errors.push_back(text); };
  const std::string message = form.Lastmessage1.caption;
  form.Image1DblClick();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("not-a-folder/board.bmp"), std::string::npos) << errors[0];
  EXPECT_EQ(form.Lastmessage1.caption, message);
  // The battle set-up's tick goes on and brings the board to rest, passing the turn.
  ASSERT_TRUE(form.Timer1.enabled());
  const std::uint8_t turn = stateOf(form).turn;
  EXPECT_LT(runUntilStopped(form), 100000);
  EXPECT_FALSE(form.Timer1.enabled());
  EXPECT_NE(stateOf(form).turn, turn);
}

TEST_F(PictureSave, CancellingWritesNothing) {
  form.desktop.chooseSaveFile = [](const std::string&) { return std::optional<std::string>(); };
  form.Image1DblClick();
  // This count also relies on the fixture and the start of the match leaving the directory empty.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 0);
}

}  // namespace
