// The board picture: the background, the disks as the match moves them, the name bands.
#include "form/Unit1.h"
#include "match/board_picture.h"

// Paints only the hidden Image2. The board takes on new colours as battleSetUp, stateReplaced,
// drawNameBands or eraseDisk copy from it.
void TForm1::paintBackground() {
  TCanvas& c = Image2.Canvas;
  auto color = [this](BoardColor role) {
    switch (role) {
      case BoardColor::kTable:
        return Panel2.color;
      case BoardColor::kLight:
        return Panel3.color;
      case BoardColor::kDark:
        break;
    }
    return Panel4.color;
  };
  for (const PaintedRect& r : backgroundRects()) {
    c.setPenColor(color(r.pen));
    c.setBrushColor(color(r.brush));
    c.rectangle(r.left, r.top, r.right, r.bottom);
  }
}

void TForm1::Button1Click() { match.setUpBattle(); }

void TForm1::battleSetUp() {
  Image1.Canvas.copyRect(0, 0, Image1.width(), Image1.height(), Image2.Canvas);
  // The turn shows in the colours of the battle before; the first tick shows it anew.
  showturn();
  for (int k = 1; k <= 8; ++k) {
    for (int side = 0; side <= 1; ++side) {
      // Side 0 owns disks 1 to 8 and side 1 owns 9 to 16: side 1 with k = 3 gives disk 11.
      const int disk = 8 * side + k;
      // Fixed here for the battle, since drawDisk reads diskColors and not the panels.
      diskColors[disk] = side == 0 ? Panel5.color : Panel6.color;
      drawDisk(disk);
    }
  }
  drawNameBands();
  ProgressBar1.setPosition(0);
}

void TForm1::drawNameBands() {
  TCanvas& c = Image1.Canvas;
  c.setBrushColor(c.pixel(kNameBackgroundPixel, kNameBackgroundPixel));
  c.fontColor = c.pixel(kNameColorPixel, kNameColorPixel);
  c.fontSize = kNamePoints;
  c.fontBold = true;
  c.copyRect(0, 0, Image1.width(), kTopBandBottom, Image2.Canvas);
  c.textOut(kNameLeft, kTopNameY, nameofplayer(0));
  c.copyRect(0, kBottomBandTop, Image1.width(), Image1.height(), Image2.Canvas);
  c.textOut(kNameLeft, kBottomBandTop, nameofplayer(1));
  // The standing names the sides as the bands do.
  showStanding();
}

void TForm1::showStanding() {
  if (const std::optional<MatchResult>& ended = match.lastResult()) {
    Standing1.caption = texts::matchWon(*ended, endNames);
    return;
  }
  const MatchState& s = match.state();
  Standing1.caption = texts::standing(match.standing(), {nameofplayer(0), nameofplayer(1)}, {s.row[0], s.row[1]});
}

void TForm1::motionChanged(bool moving) {
  Timer1.setEnabled(moving);
  // A shot takes the last match's end notice away.
  if (moving) showStanding();
}

void TForm1::playSound(const std::optional<SoundCue>& cue) const {
  if (cue && CheckBox5.checked && !Pause1.checked && desktop.playSound) desktop.playSound(*cue);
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
  // The same square that drawDisk fills: a centre at pixel 100 gives 90 to 110. It also cuts into
  // a disk lying close by, which the redraw in shotEnded mends.
  Image1.Canvas.copyRect(cx - 10, cy - 10, cx + 10, cy + 10, Image2.Canvas);
}

void TForm1::diskMoved(int disk, Real fromX, Real fromY) {
  // Erase before drawing: after a short step the two squares overlap, and the other order would
  // wipe part of the disk just drawn.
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
  playSound(leavingSound(d.speed));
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
  // With an empty or foreign value the cast gives null: board and colours stay, while the
  // selection, bar and turn are still refreshed.
  if (const auto* p = std::any_cast<BoardPicture>(&picture)) {
    diskColors = p->colors;
    Image1.Canvas.unpack(p->board);
  }
  selected = 0;
  ProgressBar1.setPosition(0);
  showturn();
}
