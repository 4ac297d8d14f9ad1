/*
 * Paints shapes straight into a QImage and, once keepDrawing has been called, also lists them in a
 * Drawing. Each paint call first changes the pixels and then hands its shape to draw, which adds
 * it to the list and tells onChange which part of the canvas was touched. packed and unpack carry
 * both forms together, so the pixels and the list stay in step. The Drawing is shared between
 * canvases and packs, and copied just before a change.
 */
#include "toolkit/canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

QRgb toQRgb(TColor c) { return qRgb(redOf(c), greenOf(c), blueOf(c)); }
TColor fromQRgb(QRgb c) { return rgbColor(qRed(c), qGreen(c), qBlue(c)); }

}  // namespace

TCanvas::TCanvas(int width, int height) : image_(width, height, QImage::Format_RGB32) { image_.fill(toQRgb(clWhite)); }

// A list starts as a blank white canvas, so it lacks whatever was painted before this call; where
// a list is already kept, nothing changes.
void TCanvas::keepDrawing() {
  if (!drawing_) drawing_ = std::make_shared<Drawing>(QSize(width(), height()), clWhite);
}

void TCanvas::draw(Drawing::Shape shape) {
  // Taken before the shape is moved away. A text reports its ink, which may differ from its
  // background box.
  const QRect bounds = shape.kind == Drawing::Shape::kText ? shape.bounds : shape.rect;
  if (drawing_) {
    // Shared with a saved picture or with a copy on another canvas: change a copy of its own.
    if (drawing_.use_count() > 1) drawing_ = std::make_shared<Drawing>(*drawing_);
    drawing_->add(std::move(shape));
  }
  if (onChange) onChange(bounds & QRect(0, 0, width(), height()));
}

void TCanvas::setPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = toQRgb(color);
  draw({.kind = Drawing::Shape::kBox, .rect = QRect(x, y, 1, 1), .pen = color, .brush = color});
}

TColor TCanvas::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return clBlack;
  return fromQRgb(reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x]);
}

void TCanvas::rectangle(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  const QRgb pen = toQRgb(penColor_), brush = toQRgb(brushColor_);
  const int x0 = std::max(left, 0), x1 = std::min(right, width());
  for (int y = std::max(top, 0); y < std::min(bottom, height()); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    // The edges are judged by the full rectangle, not the clipped one, so a part cut off by the
    // canvas shows no false border. The right and bottom are left out: (0, 0, 3, 3) gives eight
    // pen pixels around one of brush.
    const bool edgeRow = y == top || y == bottom - 1;
    for (int x = x0; x < x1; ++x) row[x] = edgeRow || x == left || x == right - 1 ? pen : brush;
  }
  draw({.kind = Drawing::Shape::kBox,
        .rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
        .pen = penColor_,
        .brush = brushColor_});
}

void TCanvas::ellipse(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  const int w = right - left, h = bottom - top;
  const std::vector<std::uint8_t>& shape = ellipseShape(w, h, 1);
  const QRgb pen = toQRgb(penColor_), brush = toQRgb(brushColor_);
  for (int y = std::max(top, 0); y < std::min(bottom, height()); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    // Cells are counted from the ellipse's own corner: with top at -2, canvas row 0 reads row 2 of
    // the shape.
    const std::uint8_t* cells = shape.data() + static_cast<std::size_t>(y - top) * static_cast<std::size_t>(w);
    for (int x = std::max(left, 0); x < std::min(right, width()); ++x) {
      const std::uint8_t cell = cells[x - left];
      if (cell != 0) row[x] = cell == 2 ? pen : brush;
    }
  }
  draw({.kind = Drawing::Shape::kEllipse,
        .rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
        .pen = penColor_,
        .brush = brushColor_});
}

void TCanvas::copyRect(int left, int top, int right, int bottom, const TCanvas& from) {
  const int x0 = std::max({left, 0});
  const int y0 = std::max({top, 0});
  const int x1 = std::min({right, width(), from.width()});
  const int y1 = std::min({bottom, height(), from.height()});
  for (int y = y0; y < y1; ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(from.image_.constScanLine(y));
    QRgb* dst = reinterpret_cast<QRgb*>(image_.scanLine(y));
    // With nothing to copy x1 may be less than x0, say 40 and 50; the max makes the range empty
    // instead of backward.
    std::copy(src + x0, src + std::max(x0, x1), dst + x0);
  }
  if (x1 > x0 && y1 > y0) {
    draw({.kind = Drawing::Shape::kCopy,
          .rect = QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)),
          .source = from.drawing_});
  }
}

void TCanvas::textOut(int x, int y, const std::string& text) {
  const auto [box, ink] = pictureTextPlace(x, y, text, fontSize, fontBold);
  // The painter ends before draw, so onChange finds the image finished.
  QPainter painter(&image_);
  painter.fillRect(box, QColor(toQRgb(brushColor_)));
  drawPictureText(painter, box, text, fontSize, fontBold, fontColor);
  painter.end();
  draw({.kind = Drawing::Shape::kText,
        .rect = box,
        .bounds = ink,
        .pen = fontColor,
        .brush = brushColor_,
        .text = text,
        .fontSize = fontSize,
        .fontBold = fontBold});
}

TCanvas::Packed TCanvas::packed() const {
  // The fastest level: a board is mostly long runs of a few colours.
  return {qCompress(image_.constBits(), static_cast<qsizetype>(image_.sizeInBytes()), 1), drawing_};
}

void TCanvas::unpack(const Packed& pack) {
  const QByteArray pixels = qUncompress(pack.pixels);
  // Pixels of another size, or none after a failed unpacking, leave the canvas and its list as
  // they were.
  if (pixels.size() != image_.sizeInBytes()) return;
  std::copy(pixels.cbegin(), pixels.cend(), reinterpret_cast<char*>(image_.bits()));
  drawing_ = pack.drawing;
  if (onChange) onChange(QRect(0, 0, width(), height()));
}

bool TCanvas::saveToBitmapFile(const std::string& path) const {
  return image_.save(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())), "BMP");
}
