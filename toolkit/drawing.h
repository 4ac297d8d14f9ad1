// What has been drawn on a picture, kept as shapes rather than pixels, so that
// the picture can be painted again at any scale with sharp edges. At scale 1 it
// paints exactly the picture's pixels.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/color.h"

class Drawing {
 public:
  struct Shape {
    enum Kind { kBox, kEllipse, kCopy, kText } kind = kBox;
    // The box outlined in the pen and filled with the brush, the ellipse's box, or
    // the box that text is written from, filled with the brush (its ink may reach past it).
    QRect rect{};
    QRect bounds{};  // picture pixels the shape may touch, within the picture
    TColor pen = clBlack;
    TColor brush = clBlack;
    // kCopy: the pixels copied, and the source as it stood when they were.
    QRegion region{};
    std::shared_ptr<const Drawing> source{};
    // kText: the text in the pen colour, and its font.
    std::string text{};
    int fontSize = 0;
    bool fontBold = false;
  };

  Drawing(QSize size, TColor background);

  // Adds a shape on top. Shapes that it paints over entirely are dropped, and a
  // copy joins an earlier copy of the same source when nothing lies between them
  // where it paints, so the list stays short however long a game goes on.
  void add(Shape shape);

  // Paints the part `area` of the picture drawn at `scale` device pixels a picture
  // pixel (device pixels, the picture's top-left corner at (0, 0)) into `target`,
  // whose top-left pixel is that of `area`. Edges fall on whole device pixels:
  // picture edge v lies at device edge round(v * scale).
  void paint(QImage& target, const QRect& area, double scale) const;

  std::size_t shapeCount() const { return shapes_.size(); }

 private:
  void paintClipped(QImage& target, QPoint origin, double scale, const QRegion& clip) const;

  QSize size_;
  std::vector<Shape> shapes_;
};

// The pixels of a w x h box that an inscribed ellipse covers, row by row: 0 outside,
// 1 fill, 2 outline. A pixel is covered when its centre lies inside the ellipse; the
// outline is the covered pixels with an uncovered pixel `outline` pixels away along
// a row or a column.
const std::vector<std::uint8_t>& ellipseShape(int w, int h, int outline);

// Text from the top-left corner of `box`, in the pictures' face at `points` points
// (96 dots per inch), through `painter`'s transform; without antialiasing unless
// the transform scales.
void drawPictureText(QPainter& painter, const QRect& box, const std::string& text, int points, bool bold, TColor ink);
// Where text from (x, y) lies: the box its line takes, and the box with its ink.
std::pair<QRect, QRect> pictureTextPlace(int x, int y, const std::string& text, int points, bool bold);
