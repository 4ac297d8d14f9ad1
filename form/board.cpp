// The board picture: the background, the disks as the match moves them, the name bands.
#include "form/Unit1.h"

namespace {

constexpr int kSquares = 8;          // squares a side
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

void TForm1::Button1Click() { match.setUpBattle(); }

void TForm1::battleSetUp() {
  Image1.Canvas.copyRect(0, 0, Image1.width(), Image1.height(), Image2.Canvas);
  // The turn shows in the colours of the battle before; the first tick shows it anew.
  showturn();
  for (int k = 1; k <= 8; ++k) {
    for (int side = 0; side <= 1; ++side) {
      const int disk = 8 * side + k;
      diskColors[disk] = side == 0 ? Panel5.color : Panel6.color;
      drawDisk(disk);
    }
  }
  drawNameBands();
  ProgressBar1.setPosition(0);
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
  for (int i = 1; i <= kDisks; ++i) drawDisk(i);
}

void TForm1::drawDisk(int disk) {
  const TShar& d = match.state().disks[disk];
  if (!d.alive) return;
  const int cx = toPixel(d.x);
  const int cy = toPixel(d.y);
  TCanvas& c = Image1.Canvas;
  c.setPenColor(diskColors[disk]);
  c.setBrushColor(diskColors[disk]);
  c.ellipse(cx - 10, cy - 10, cx + 10, cy + 10);
}

void TForm1::eraseDisk(long double x, long double y) {
  const int cx = toPixel(x);
  const int cy = toPixel(y);
  Image1.Canvas.copyRect(cx - 10, cy - 10, cx + 10, cy + 10, Image2.Canvas);
}

void TForm1::diskMoved(int disk, long double fromX, long double fromY) {
  eraseDisk(fromX, fromY);
  drawDisk(disk);
}

void TForm1::stateReplaced() {
  Image1.Canvas.copyRect(0, 0, Image1.width(), Image1.height(), Image2.Canvas);
  drawNameBands();
  redraw();
  showturn();
  selected = 0;
  ProgressBar1.setPosition(0);
}

void TForm1::diskLeft(int disk) {
  const TShar& d = match.state().disks[disk];
  eraseDisk(d.x, d.y);
}

namespace {

// What a kept match shows: the board picture and the colours of its disks,
// which a replay may carry across a battle set-up.
struct BoardPicture {
  std::array<TColor, kDisks + 1> colors;
  TCanvas::Packed board;
};

}  // namespace

std::any TForm1::picture() const { return BoardPicture{diskColors, Image1.Canvas.packed()}; }

void TForm1::pictureRestored(const std::any& picture) {
  if (const auto* p = std::any_cast<BoardPicture>(&picture)) {
    diskColors = p->colors;
    Image1.Canvas.unpack(p->board);
  }
  selected = 0;
  ProgressBar1.setPosition(0);
  showturn();
}
