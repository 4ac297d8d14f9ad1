// Start-up, the painted board and battle set-up.
#include <gtest/gtest.h>

#include "form_fixture.h"

namespace {

using Board = FormTest;

// The squares are 40 pixels wide and start at 70, so a pixel's column is (x - 70) / 40 and its row
// likewise; a square is dark when their sum is even. (120, 80) is column 1, row 0, so light; (380,
// 380) is column 7, row 7, so dark.
TEST_F(Board, PaintsTableLightAreaFrameAndDarkSquares) {
  TForm1 form;
  start(form);
  struct Case {
    const char* what;
    int x, y;
    TColor color;
  };
  const Case cases[] = {
      {"table corner", 0, 0, clGreen},
      {"table far corner of the background", 499, 499, clGreen},
      {"light area outline", 65, 65, clGreen},
      {"light area outline, far", 394, 200, clGreen},
      {"light margin", 66, 66, clOlive},
      {"light margin, far", 393, 393, clOlive},
      {"frame", 70, 200, clBlack},
      {"frame, far", 389, 200, clBlack},
      {"top-left square is dark", 80, 80, clBlack},
      {"next square is light", 120, 80, clOlive},
      {"second row starts light", 80, 120, clOlive},
      {"bottom-right square is dark", 380, 380, clBlack},
      {"table beyond the light area", 395, 395, clGreen},
  };
  for (const Case& c : cases) EXPECT_EQ(form.Image2.Canvas.pixel(c.x, c.y), c.color) << c.what;
  // 32 dark squares: count the dark centres.
  int dark = 0;
  for (int r = 0; r < 8; ++r) {
    // Samples 15 pixels below each square's centre, still inside it, as a square reaches 20 pixels
    // from its centre.
    for (int c = 0; c < 8; ++c) dark += form.Image2.Canvas.pixel(90 + 40 * c, 90 + 40 * r + 15) == clBlack;
  }
  EXPECT_EQ(dark, 32);
}

TEST_F(Board, BoardColoursComeFromThePanels) {
  TForm1 form;
  start(form);
  form.Panel2.color = rgbColor(10, 20, 30);
  form.Panel3.color = rgbColor(200, 200, 200);
  form.Panel4.color = rgbColor(50, 0, 0);
  form.newgame();
  EXPECT_EQ(form.Image1.Canvas.pixel(20, 200), rgbColor(10, 20, 30));
  // Column 1, row 2: an odd sum, so a light square. The next point is column 0, row 2, a dark one.
  EXPECT_EQ(form.Image1.Canvas.pixel(120, 170), rgbColor(200, 200, 200));
  EXPECT_EQ(form.Image1.Canvas.pixel(80, 160), rgbColor(50, 0, 0));
}

TEST_F(Board, BattleSetUpPlacesBothLinesAtRestInTheirColours) {
  TForm1 form;
  start(form);
  form.Panel5.color = rgbColor(1, 2, 3);
  // Disk 3 is left moving and out of play, so the checks below fail unless the set-up resets both.
  stateOf(form).disks[3].speed = 5;
  stateOf(form).disks[3].alive = false;
  stateOf(form).row[0] = 4;
  stateOf(form).row[1] = 5;
  form.Button1Click();
  for (int k = 1; k <= 8; ++k) {
    for (int side = 0; side <= 1; ++side) {
      // Side 0 owns disks 1 to 8 and side 1 disks 9 to 16. With row[0] at 4, disk 3 belongs at
      // (170, 210).
      const TShar& d = stateOf(form).disks[8 * side + k];
      EXPECT_EQ(d.x, 40 * k + 50);
      EXPECT_EQ(d.y, 40 * stateOf(form).row[side] + 50);
      EXPECT_EQ(d.speed, 0.0L);
      EXPECT_EQ(d.angle, 0.0L);
      EXPECT_TRUE(d.alive);
      const TColor color = side == 0 ? rgbColor(1, 2, 3) : clBlue;
      EXPECT_EQ(form.diskColors[8 * side + k], color);
      EXPECT_EQ(form.Image1.Canvas.pixel(40 * k + 50, 40 * stateOf(form).row[side] + 50), color);
    }
  }
  EXPECT_EQ(stateOf(form).disks[9].y - stateOf(form).disks[1].y, 40.0L);
  EXPECT_TRUE(form.Timer1.enabled());
  EXPECT_EQ(form.ProgressBar1.position(), 0);
}

TEST_F(Board, EraseRemovesExactlyWhatDrawPainted) {
  TForm1 form;
  start(form);
  TCanvas& board = form.Image1.Canvas;
  const TCanvas& back = form.Image2.Canvas;
  // Clears away the disks the set-up painted, so that any difference found below comes from disk 1
  // alone.
  board.copyRect(0, 0, 461, 461, back);
  TShar& d = stateOf(form).disks[1];
  // 200.5 and 201.5 are halves after an even and an odd number, where rounding rules part. At
  // 390.7 the disk lies across the frame, the light margin and the table, so the erase has to
  // bring back several colours.
  for (const long double pos : {200.0L, 200.5L, 201.5L, 200.49L, 390.7L}) {
    d.x = pos;
    d.y = pos - 3;
    form.diskColors[1] = clRed;
    d.alive = true;
    form.drawDisk(1);
    const int X = toPixel(d.x), Y = toPixel(d.y);
    int painted = 0;
    for (int y = 0; y < 461; ++y) {
      for (int x = 0; x < 461; ++x) {
        if (board.pixel(x, y) == back.pixel(x, y)) continue;
        ++painted;
        ASSERT_TRUE(x >= X - 10 && x < X + 10 && y >= Y - 10 && y < Y + 10) << x << "," << y;
      }
    }
    // A full circle of radius 10 covers about 314 pixels; the bound leaves room for how its edge
    // is drawn.
    EXPECT_GT(painted, 250);  // a filled circle of diameter 20, not just a ring
    form.eraseDisk(d.x, d.y);
    // The background image is larger than the board, so only its top-left 461 x 461 pixels are
    // compared.
    EXPECT_EQ(board.image(), back.image().copy(0, 0, 461, 461));
  }
  // A disk out of play paints nothing, but its erase still restores the square.
  d.alive = false;
  // The white pixel is a marker: drawing the dead disk must leave it, and erasing must replace it
  // with the background.
  board.setPixel(toPixel(d.x), toPixel(d.y), clWhite);
  form.drawDisk(1);
  EXPECT_EQ(board.pixel(toPixel(d.x), toPixel(d.y)), clWhite);
  form.eraseDisk(d.x, d.y);
  EXPECT_EQ(board.image(), back.image().copy(0, 0, 461, 461));
}

TEST_F(Board, NamesAreWrittenInTheLightColourOnTheTable) {
  TForm1 form;
  start(form);
  // Both bands lie outside the light area, which spans 65 to 394, so olive pixels in them can only
  // come from the names. The bound of 20 asks for visible text without depending on the shapes of
  // the letters.
  auto countInBand = [&](int top, int bottom, TColor color) {
    int n = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = 60; x < 200; ++x) n += form.Image1.Canvas.pixel(x, y) == color;
    }
    return n;
  };
  EXPECT_GT(countInBand(35, 52, clOlive), 20);
  EXPECT_GT(countInBand(415, 432, clOlive), 20);
  EXPECT_EQ(countInBand(0, 34, clOlive), 0);

  // The same name colour as the table leaves no trace.
  form.Panel3.color = clGreen;
  form.newgame();
  EXPECT_EQ(countInBand(35, 52, clOlive), 0);
}

TEST_F(Board, StartUpReportsAndTheFirstTickPassesTheTurn) {
  TForm1 form;
  // Has to be cleared before start(), which sets up the first match; the checks below then expect
  // side 0 to begin.
  form.CheckBox4.checked = false;
  start(form);
  // rfind with position 0 matches only at the start of the caption, so this is a prefix test. The
  // size check then asks for some text after the prefix, whatever it says.
  EXPECT_EQ(form.Lastmessage1.caption.value().rfind("The game was successfully loaded at ", 0), 0u);
  EXPECT_GT(form.Lastmessage1.caption.value().size(), std::string("The game was successfully loaded at ").size());
  EXPECT_EQ(stateOf(form).turn, 0);
  EXPECT_EQ(stateOf(form).beginner, 0);
  // Disks 1 and 16 were new and black when the set-up showed the turn.
  EXPECT_EQ(form.Panel1.color, clBlack);
  // No disk moves after the set-up, so one tick is enough to stop the timer and pass the turn to
  // side 1.
  EXPECT_EQ(runUntilStopped(form), 1);
  EXPECT_EQ(stateOf(form).turn, 1);
  EXPECT_EQ(form.Panel1.color, clBlue);
  EXPECT_TRUE(form.AutoSize);
}

TEST_F(Board, RandomFirstTurnChoosesBothSides) {
  TForm1 form;
  start(form);
  bool seen[2] = {false, false};
  // If both sides are equally likely, 40 matches that all begin with the same side have a chance
  // of 2 * 0.5^40, about 2 in a million million.
  for (int i = 0; i < 40; ++i) {
    form.newgame();
    EXPECT_EQ(stateOf(form).beginner, stateOf(form).turn);
    seen[stateOf(form).turn] = true;
  }
  EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(Board, DisplayNames) {
  TForm1 form;
  start(form);
  EXPECT_EQ(form.nameofplayer(0), "Player1");
  // An edited name shows at once, while the check boxes and levels below wait for newgame().
  form.Edit2.text = "Ann";
  EXPECT_EQ(form.nameofplayer(1), "Ann");
  form.CheckBox1.checked = true;
  form.CheckBox2.checked = true;
  form.TrackBar1.setPosition(-4);
  form.TrackBar2.setPosition(5);
  EXPECT_EQ(form.nameofplayer(0), "Player1");  // flags take effect at the next match
  form.newgame();
  EXPECT_EQ(form.nameofplayer(0), "Comp 1 l:-4");
  EXPECT_EQ(form.nameofplayer(1), "Comp 2 l:5");
}

}  // namespace
