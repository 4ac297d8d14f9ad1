// Board painting, battle set-up and the name bands.
#include "form/Unit1.h"

namespace {

constexpr int kSquare = 40;          // pixels a side
constexpr int kSquares = 8;          // squares a side
constexpr int kSquaresLeft = 70;     // first pixel of the squares, both axes
constexpr int kLightLeft = 65;       // first pixel of the light area, both axes
constexpr int kTopBandBottom = 45;   // the top name band is rows 0..44
constexpr int kBottomBandTop = 415;  // the bottom name band starts here
constexpr int kNameLeft = 70;
constexpr int kTopNameY = 35;

}  // namespace

void TForm1::paintBackground() {
  TCanvas& c = Image2.Canvas;
  const TColor table = Panel2.color;
  const TColor light = Panel3.color;
  const TColor dark = Panel4.color;
  c.setPenColor(table);
  c.setBrushColor(table);
  c.rectangle(0, 0, Image2.width(), Image2.height());
  c.setBrushColor(light);
  const int lightRight = kLightLeft + 10 + kSquare * kSquares;  // 395
  c.rectangle(kLightLeft, kLightLeft, lightRight, lightRight);
  c.setPenColor(dark);
  const int squaresRight = kSquaresLeft + kSquare * kSquares;  // 390
  c.rectangle(kSquaresLeft, kSquaresLeft, squaresRight, squaresRight);
  c.setBrushColor(dark);
  // The dark squares are the top-left and bottom-right squares of each 2 x 2 block.
  for (int i = 0; i < kSquares / 2; ++i) {
    for (int j = 0; j < kSquares / 2; ++j) {
      const int left = kSquaresLeft + 2 * kSquare * j;
      const int top = kSquaresLeft + 2 * kSquare * i;
      c.rectangle(left, top, left + kSquare, top + kSquare);
      c.rectangle(left + kSquare, top + kSquare, left + 2 * kSquare, top + 2 * kSquare);
    }
  }
}

void TForm1::Button1Click() {
  practice.battleStarts();
  Timer1.setEnabled(true);
  Image1.Canvas.copyRect(0, 0, Image1.width(), Image1.height(), Image2.Canvas);
  battlelost[0] = battlelost[1] = 0;
  shotlost[0] = shotlost[1] = 0;
  shotSteps = 0;
  showturn();
  for (int k = 1; k <= 8; ++k) {
    const long double x = (k - 1) * kSquare + kSquaresLeft + 20;
    for (int side = 0; side <= 1; ++side) {
      TShar& d = *shars[8 * side + k];
      d.x = x;
      d.y = (row[side] - 0.5L) * kSquare + kSquaresLeft;
      d.angle = 0.0L;
      d.speed = 0.0L;
      d.color = side == 0 ? Panel5.color : Panel6.color;
      d.alive = true;
      d.draw();
    }
  }
  drawNameBands();
  ProgressBar1.setPosition(0);
  Timer1.setEnabled(true);
}

void TForm1::drawNameBands() {
  TCanvas& c = Image1.Canvas;
  c.setBrushColor(c.pixel(1, 1));
  c.fontColor = c.pixel(68, 68);
  c.fontSize = 10;
  c.fontBold = true;
  c.copyRect(0, 0, Image1.width(), kTopBandBottom, Image2.Canvas);
  c.textOut(kNameLeft, kTopNameY, nameofplayer(0));
  c.copyRect(0, kBottomBandTop, Image1.width(), Image1.height(), Image2.Canvas);
  c.textOut(kNameLeft, kBottomBandTop, nameofplayer(1));
}

void TForm1::redraw() {
  for (int i = 1; i <= kDisks; ++i) shars[i]->draw();
}
