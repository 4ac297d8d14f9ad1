// The board painted again from what was drawn on it: at scale 1 exactly its
// pixels, at any other scale sharp edges on whole device pixels.
#include <QImage>
#include <cmath>

#include "form_fixture.h"
#include "match_watch.h"

namespace {

QImage paintedAt(const TCanvas& canvas, double scale) {
  const QSize size(static_cast<int>(std::lround(canvas.width() * scale)),
                   static_cast<int>(std::lround(canvas.height() * scale)));
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::magenta);
  canvas.drawing()->paint(image, QRect(QPoint(0, 0), size), scale);
  return image;
}

// How many pixels of the picture the drawing paints otherwise at scale 1.
int differingAtScaleOne(const TCanvas& canvas) {
  const QImage painted = paintedAt(canvas, 1.0);
  int differing = 0;
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) differing += painted.pixel(x, y) != canvas.image().pixel(x, y);
  }
  return differing;
}

// As the window does: the shown board and its background keep their shapes.
void keepDrawings(TForm1& form) {
  form.Image1.Canvas.keepDrawing();
  form.Image2.Canvas.keepDrawing();
}

class DrawingTest : public FormTest {};

TEST_F(DrawingTest, AGameOfTheComputerPaintsAgainAsItsBoardAtScaleOne) {
  // Two computer sides with bent shots: collisions, disks off every edge and
  // through the name bands, battles won, names redrawn, boards put back.
  TForm1 form;
  keepDrawings(form);
  form.CheckBox1.checked = form.CheckBox2.checked = true;
  form.TBRnd1.setPosition(8);
  start(form, 11);
  TCanvas::Packed saved;
  std::size_t mostShapes = 0;
  int shots = 0, checks = 0;
  MatchWatch watch;
  for (int tick = 0; tick < 40000 && shots < 60; ++tick) {
    const int stepsBefore = stateOf(form).shotSteps;
    form.Timer1Timer();
    watch.afterTick(stateOf(form));
    const bool shotEnded = stateOf(form).shotSteps < stepsBefore;
    mostShapes = std::max(mostShapes, form.Image1.Canvas.drawing()->shapeCount());
    if (tick % 97 == 0 || shotEnded) {
      ASSERT_EQ(differingAtScaleOne(form.Image1.Canvas), 0) << "tick " << tick << ", shot " << shots;
      ++checks;
    }
    if (shotEnded) ++shots;
    if (shotEnded && shots == 20) {
      form.Showoptions1Click();
      form.Edit1.text = "Someone with a long name";
      form.BtnClose1Click();
    }
    if (shotEnded && shots % 15 == 5) saved = form.Image1.Canvas.packed();
    if (shotEnded && shots % 15 == 10) {
      form.Image1.Canvas.unpack(saved);
      ASSERT_EQ(differingAtScaleOne(form.Image1.Canvas), 0) << "put back at shot " << shots;
    }
  }
  EXPECT_EQ(shots, 60);
  EXPECT_GT(checks, 60);
  EXPECT_EQ(differingAtScaleOne(form.Image2.Canvas), 0);
  // Shapes painted over are dropped: a board holds some twenty.
  EXPECT_LT(mostShapes, 100u);
}

TEST_F(DrawingTest, BoxesAndCopiesFillWholeDevicePixelsAtEveryScale) {
  TForm1 form;
  keepDrawings(form);
  start(form);
  // The board without disks or names: boxes and copies only.
  TCanvas& board = form.Image1.Canvas;
  board.copyRect(0, 0, board.width(), board.height(), form.Image2.Canvas);
  board.setPenColor(clRed);
  board.setBrushColor(clBlue);
  board.rectangle(100, 100, 103, 200);
  for (const double scale : {0.5, 1.0, 1.5, 2.0, 2.37, 3.0}) {
    const QImage painted = paintedAt(board, scale);
    // Picture pixel p covers the device pixels from round(p * scale) up to round((p + 1) * scale).
    auto pictureOf = [scale](int device) {
      int p = static_cast<int>(std::floor(device / scale));
      while (std::lround((p + 1) * scale) <= device) ++p;
      while (std::lround(p * scale) > device) --p;
      return p;
    };
    int differing = 0;
    for (int y = 0; y < painted.height(); ++y) {
      for (int x = 0; x < painted.width(); ++x) {
        differing += painted.pixel(x, y) != board.image().pixel(pictureOf(x), pictureOf(y));
      }
    }
    EXPECT_EQ(differing, 0) << "scale " << scale;
  }
}

TEST_F(DrawingTest, ADiskKeepsItsShapeAndAnOutlineOnePicturePixelWide) {
  TCanvas canvas(40, 40);
  canvas.keepDrawing();
  canvas.setPenColor(clRed);
  canvas.setBrushColor(clBlue);
  canvas.ellipse(10, 10, 30, 30);
  for (const int scale : {1, 2, 4}) {
    const QImage painted = paintedAt(canvas, scale);
    const int middle = 20 * scale;
    auto colour = [&](int x, int y) { return painted.pixel(x, y) & 0xFFFFFF; };
    EXPECT_EQ(colour(middle, middle), 0x0000FFu) << "fill at scale " << scale;
    EXPECT_EQ(colour(10 * scale, 10 * scale), 0xFFFFFFu) << "corner at scale " << scale;
    int outline = 0;
    for (int x = 10 * scale; colour(x, middle) != 0x0000FFu; ++x) outline += colour(x, middle) == 0xFF0000u;
    EXPECT_EQ(outline, scale) << "outline at scale " << scale;
    EXPECT_EQ(colour(10 * scale, middle), 0xFF0000u) << "the disk reaches its box at scale " << scale;
  }
}

}  // namespace
