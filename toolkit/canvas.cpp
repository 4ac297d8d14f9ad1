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

void TCanvas::setPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return;
  reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = toQRgb(color);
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
    const bool edgeRow = y == top || y == bottom - 1;
    for (int x = x0; x < x1; ++x) row[x] = edgeRow || x == left || x == right - 1 ? pen : brush;
  }
}

namespace {

// Which pixels of a w x h box an inscribed ellipse covers: 0 outside, 1 fill,
// 2 outline (a covered pixel with an uncovered neighbour). A pixel is covered
// when its centre lies inside the ellipse. Disks are always the same size, so
// the last shape is kept.
const std::vector<std::uint8_t>& ellipseShape(int w, int h) {
  thread_local int shapeW = -1, shapeH = -1;
  thread_local std::vector<std::uint8_t> shape;
  if (w == shapeW && h == shapeH) return shape;
  auto inside = [&](int x, int y) {
    if (x < 0 || x >= w || y < 0 || y >= h) return false;
    const double u = (x + 0.5 - w / 2.0) / (w / 2.0);
    const double v = (y + 0.5 - h / 2.0) / (h / 2.0);
    return u * u + v * v <= 1.0;
  };
  shape.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!inside(x, y)) continue;
      const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      shape[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = edge ? 2 : 1;
    }
  }
  shapeW = w;
  shapeH = h;
  return shape;
}

}  // namespace

void TCanvas::ellipse(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  const int w = right - left, h = bottom - top;
  const std::vector<std::uint8_t>& shape = ellipseShape(w, h);
  const QRgb pen = toQRgb(penColor_), brush = toQRgb(brushColor_);
  for (int y = std::max(top, 0); y < std::min(bottom, height()); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    const std::uint8_t* cells = shape.data() + static_cast<std::size_t>(y - top) * static_cast<std::size_t>(w);
    for (int x = std::max(left, 0); x < std::min(right, width()); ++x) {
      const std::uint8_t cell = cells[x - left];
      if (cell != 0) row[x] = cell == 2 ? pen : brush;
    }
  }
}

void TCanvas::copyRect(int left, int top, int right, int bottom, const DiskSurface& source) {
  // Every surface of the program is a TCanvas.
  const auto& from = static_cast<const TCanvas&>(source);
  const int x0 = std::max({left, 0});
  const int y0 = std::max({top, 0});
  const int x1 = std::min({right, width(), from.width()});
  const int y1 = std::min({bottom, height(), from.height()});
  for (int y = y0; y < y1; ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(from.image_.constScanLine(y));
    QRgb* dst = reinterpret_cast<QRgb*>(image_.scanLine(y));
    std::copy(src + x0, src + std::max(x0, x1), dst + x0);
  }
}

void TCanvas::textOut(int x, int y, const std::string& text) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(fontSize);
  font.setBold(fontBold);
  font.setStyleStrategy(QFont::NoAntialias);
  const QString s = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
  QPainter painter(&image_);
  painter.setFont(font);
  const QFontMetrics metrics = painter.fontMetrics();
  const QRect box(x, y, metrics.horizontalAdvance(s), metrics.height());
  painter.fillRect(box, QColor(toQRgb(brushColor_)));
  painter.setPen(QColor(toQRgb(fontColor)));
  painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, s);
}

QByteArray TCanvas::packed() const {
  // The fastest level: a board is mostly long runs of a few colours.
  return qCompress(image_.constBits(), static_cast<qsizetype>(image_.sizeInBytes()), 1);
}

void TCanvas::unpack(const QByteArray& pack) {
  const QByteArray pixels = qUncompress(pack);
  if (pixels.size() != image_.sizeInBytes()) return;
  std::copy(pixels.cbegin(), pixels.cend(), reinterpret_cast<char*>(image_.bits()));
}

bool TCanvas::saveToBitmapFile(const std::string& path) const {
  return image_.save(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())), "BMP");
}
