#include "toolkit/canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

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
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const bool edge = x == left || x == right - 1 || y == top || y == bottom - 1;
      setPixel(x, y, edge ? penColor_ : brushColor_);
    }
  }
}

void TCanvas::ellipse(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  // A pixel belongs to the ellipse when its centre lies inside it.
  const double cx = (left + right) / 2.0;
  const double cy = (top + bottom) / 2.0;
  const double rx = (right - left) / 2.0;
  const double ry = (bottom - top) / 2.0;
  auto inside = [&](int x, int y) {
    if (x < left || x >= right || y < top || y >= bottom) return false;
    const double u = (x + 0.5 - cx) / rx;
    const double v = (y + 0.5 - cy) / ry;
    return u * u + v * v <= 1.0;
  };
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (!inside(x, y)) continue;
      const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      setPixel(x, y, edge ? penColor_ : brushColor_);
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

bool TCanvas::saveToBitmapFile(const std::string& path) const {
  return image_.save(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())), "BMP");
}
