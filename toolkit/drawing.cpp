#include "toolkit/drawing.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {

QRgb toQRgb(TColor c) { return qRgb(redOf(c), greenOf(c), blueOf(c)); }

int toDevice(int v, double scale) { return static_cast<int>(std::lround(v * scale)); }

QRect toDevice(const QRect& r, double scale) {
  const int left = toDevice(r.left(), scale), top = toDevice(r.top(), scale);
  return {QPoint(left, top), QPoint(toDevice(r.right() + 1, scale) - 1, toDevice(r.bottom() + 1, scale) - 1)};
}

QRegion toDevice(const QRegion& region, double scale) {
  QRegion mapped;
  for (const QRect& r : region) mapped += toDevice(r, scale);
  return mapped;
}

// Whether the shape paints anywhere in the region: a copy paints only its own region.
bool paintsInto(const Drawing::Shape& shape, const QRegion& region) {
  return shape.kind == Drawing::Shape::kCopy ? shape.region.intersects(region) : region.intersects(shape.bounds);
}

// A copy commutes with every later shape that paints nowhere in its region. Moves
// what it can of `copy` into the last earlier copy of the same source: the part
// that no shape in between paints into. Returns the part left where it stands.
QRegion joinEarlierCopy(std::vector<Drawing::Shape>& shapes, const Drawing::Shape& copy) {
  QRegion between;
  for (auto earlier = shapes.rbegin(); earlier != shapes.rend(); ++earlier) {
    if (earlier->kind == Drawing::Shape::kCopy && earlier->source == copy.source) {
      const QRegion moving = copy.region - between;
      earlier->region += moving;
      earlier->bounds = earlier->region.boundingRect();
      return copy.region - moving;
    }
    if (paintsInto(*earlier, copy.region)) {
      between += earlier->kind == Drawing::Shape::kCopy ? earlier->region : QRegion(earlier->bounds);
    }
  }
  return copy.region;
}

// Adds a copy on top, or what is left of it when part of it joins an earlier copy.
void addCopy(std::vector<Drawing::Shape>& shapes, Drawing::Shape&& copy) {
  copy.region = joinEarlierCopy(shapes, copy);
  if (copy.region.isEmpty()) return;
  copy.bounds = copy.region.boundingRect();
  shapes.push_back(std::move(copy));
}

void fill(QImage& target, QPoint origin, const QRegion& clip, const QRect& device, QRgb colour) {
  for (const QRect& r : clip.intersected(device)) {
    for (int y = r.top(); y <= r.bottom(); ++y) {
      QRgb* row = reinterpret_cast<QRgb*>(target.scanLine(y - origin.y()));
      std::fill(row + (r.left() - origin.x()), row + (r.right() + 1 - origin.x()), colour);
    }
  }
}

}  // namespace

const std::vector<std::uint8_t>& ellipseShape(int w, int h, int outline) {
  // A few sizes are drawn over and over: the disks at the picture's scale and at the window's.
  thread_local std::map<std::tuple<int, int, int>, std::vector<std::uint8_t>> shapes;
  const auto key = std::make_tuple(w, h, outline);
  if (const auto found = shapes.find(key); found != shapes.end()) return found->second;
  if (shapes.size() > 32) shapes.clear();
  auto inside = [&](int x, int y) {
    if (x < 0 || x >= w || y < 0 || y >= h) return false;
    const double u = (x + 0.5 - w / 2.0) / (w / 2.0);
    const double v = (y + 0.5 - h / 2.0) / (h / 2.0);
    return u * u + v * v <= 1.0;
  };
  std::vector<std::uint8_t> shape(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!inside(x, y)) continue;
      const bool edge =
          !inside(x - outline, y) || !inside(x + outline, y) || !inside(x, y - outline) || !inside(x, y + outline);
      shape[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = edge ? 2 : 1;
    }
  }
  return shapes.emplace(key, std::move(shape)).first->second;
}

namespace {

QFont pictureFont(int points, bool bold, bool antialiased) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(points);
  font.setBold(bold);
  font.setStyleStrategy(antialiased ? QFont::PreferAntialias : QFont::NoAntialias);
  return font;
}

QString pictureText(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void drawPictureText(QPainter& painter, const QRect& box, const std::string& text, int points, bool bold, TColor ink) {
  painter.setFont(pictureFont(points, bold, painter.transform().isScaling()));
  painter.setPen(QColor(toQRgb(ink)));
  painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, pictureText(text));
}

std::pair<QRect, QRect> pictureTextPlace(int x, int y, const std::string& text, int points, bool bold) {
  // The pictures' 96 dots per inch.
  const QImage dots(1, 1, QImage::Format_RGB32);
  const QFontMetrics metrics(pictureFont(points, bold, false), &dots);
  const QString s = pictureText(text);
  const QRect box(x, y, metrics.horizontalAdvance(s), metrics.height());
  // The glyphs' outlines are not exact about their ink: a margin keeps it all.
  const QRect ink = metrics.boundingRect(s).translated(x, y + metrics.ascent()).adjusted(-2, -2, 2, 2);
  return {box, box | ink};
}

Drawing::Drawing(QSize size, TColor background) : size_(size) {
  add({.kind = Shape::kBox, .rect = QRect(QPoint(0, 0), size), .pen = background, .brush = background});
}

void Drawing::add(Shape shape) {
  const QRect picture(QPoint(0, 0), size_);
  if (shape.kind != Shape::kText) shape.bounds = shape.rect;
  shape.bounds &= picture;
  if (shape.kind == Shape::kCopy) shape.region = QRegion(shape.bounds);
  if (shape.bounds.isEmpty()) return;
  // What the new shape paints over in full: everything in a box, a copy or the
  // text's box, and the same ellipse or text in the same place.
  const QRect covered = shape.rect & picture;
  const auto dropped = std::erase_if(shapes_, [&](const Shape& earlier) {
    if (earlier.kind == shape.kind && earlier.rect == shape.rect && earlier.text == shape.text &&
        earlier.fontSize == shape.fontSize && earlier.fontBold == shape.fontBold) {
      return shape.kind == Shape::kEllipse || shape.kind == Shape::kText;
    }
    return shape.kind != Shape::kEllipse && covered.contains(earlier.bounds);
  });
  // A dropped shape may have been all that kept two copies apart.
  if (dropped > 0) {
    std::vector<Shape> joined;
    joined.reserve(shapes_.size() + 1);
    for (Shape& earlier : shapes_) {
      if (earlier.kind == Shape::kCopy) {
        addCopy(joined, std::move(earlier));
      } else {
        joined.push_back(std::move(earlier));
      }
    }
    shapes_ = std::move(joined);
  }
  if (shape.kind == Shape::kCopy) {
    addCopy(shapes_, std::move(shape));
  } else {
    shapes_.push_back(std::move(shape));
  }
}

void Drawing::paint(QImage& target, const QRect& area, double scale) const {
  paintClipped(target, area.topLeft(), scale, QRegion(area) & toDevice(QRect(QPoint(0, 0), size_), scale));
}

void Drawing::paintClipped(QImage& target, QPoint origin, double scale, const QRegion& clip) const {
  for (const Shape& shape : shapes_) {
    const QRect device = toDevice(shape.bounds, scale);
    if (!clip.intersects(device)) continue;
    switch (shape.kind) {
      case Shape::kBox: {
        // The outline is the ring between the box and the box one picture pixel inside it.
        fill(target, origin, clip, device, toQRgb(shape.pen));
        const QRect inner = shape.rect.adjusted(1, 1, -1, -1) & shape.bounds;
        if (!inner.isEmpty()) fill(target, origin, clip, toDevice(inner, scale), toQRgb(shape.brush));
        break;
      }
      case Shape::kEllipse: {
        // The outline is one picture pixel wide, the shape that of the whole box.
        const int outline = std::max(1, static_cast<int>(std::lround(scale)));
        const QRect box = toDevice(shape.rect, scale);
        const std::vector<std::uint8_t>& cells = ellipseShape(box.width(), box.height(), outline);
        const QRgb pen = toQRgb(shape.pen), brush = toQRgb(shape.brush);
        for (const QRect& r : clip.intersected(device)) {
          for (int y = r.top(); y <= r.bottom(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(target.scanLine(y - origin.y()));
            const std::uint8_t* cell =
                cells.data() + static_cast<std::size_t>(y - box.top()) * static_cast<std::size_t>(box.width());
            for (int x = r.left(); x <= r.right(); ++x) {
              const std::uint8_t c = cell[x - box.left()];
              if (c != 0) row[x - origin.x()] = c == 2 ? pen : brush;
            }
          }
        }
        break;
      }
      case Shape::kCopy:
        if (shape.source) shape.source->paintClipped(target, origin, scale, clip & toDevice(shape.region, scale));
        break;
      case Shape::kText: {
        fill(target, origin, clip, toDevice(shape.rect & shape.bounds, scale), toQRgb(shape.brush));
        QPainter painter(&target);
        painter.setClipRegion(clip.translated(-origin));
        painter.translate(-origin);
        painter.scale(scale, scale);
        drawPictureText(painter, shape.rect, shape.text, shape.fontSize, shape.fontBold, shape.pen);
        break;
      }
    }
  }
}
