#include "window/board_view.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "form/Unit1.h"
#include "window/widget_helpers.h"

namespace {

// The point under the mouse falls in one whole picture pixel, the one the shot
// takes, whatever the window's scale. A release outside the view still arrives
// here, with coordinates beyond its edges.
QPoint picturePoint(const QMouseEvent* event, double scale) {
  const QPointF p = event->position() / scale;
  return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

// The hint's arrow, drawn over the board picture and never into it.
void drawHint(QPainter& painter, const TForm1& form, const ShotChoice& hint) {
  const TShar& disk = form.match.state().disks[hint.disk];
  const std::optional<HintArrow> arrow = hintArrow(hint.x, hint.y, toPixel(disk.x), toPixel(disk.y));
  if (!arrow) return;
  const auto point = [](const PicturePoint& p) { return QPointF(p.x, p.y); };
  const QPolygonF head({point(arrow->head[0]), point(arrow->head[1]), point(arrow->head[2])});
  painter.setRenderHint(QPainter::Antialiasing);
  for (const HintStroke& stroke : kHintStrokes) {
    const QColor colour = qcolor(stroke.color);
    painter.setPen(QPen(colour, stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    painter.drawLine(point(arrow->release), point(arrow->shaftEnd));
    painter.drawPolygon(head);
    painter.drawEllipse(point(arrow->release), kHintDotRadius, kHintDotRadius);
  }
}

}  // namespace

BoardView::BoardView(TForm1& form, QWidget* parent)
    : QWidget(parent), form_(form), shown_(form.Image1.Canvas.image().copy()) {
  resize(form.Image1.width(), form.Image1.height());
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Only what changed is painted again: at a large scale a whole board each tick
  // would not keep up. Disks at rest are drawn again every tick, unchanged.
  form.Image1.Canvas.onChange = [this](const QRect& changed) {
    pending_ += changed;
    if (flushPosted_) return;
    flushPosted_ = true;
    QMetaObject::invokeMethod(this, &BoardView::paintChanges, Qt::QueuedConnection);
  };
}

void BoardView::paintChanges() {
  flushPosted_ = false;
  const QImage& picture = form_.Image1.Canvas.image();
  const double s = scale();
  for (const QRect& part : pending_) {
    bool same = true;
    for (int y = part.top(); y <= part.bottom() && same; ++y) {
      same = std::equal(picture.constScanLine(y) + part.left() * 4, picture.constScanLine(y) + (part.right() + 1) * 4,
                        shown_.constScanLine(y) + part.left() * 4);
    }
    if (same) continue;
    for (int y = part.top(); y <= part.bottom(); ++y) {
      std::copy(picture.constScanLine(y) + part.left() * 4, picture.constScanLine(y) + (part.right() + 1) * 4,
                shown_.scanLine(y) + part.left() * 4);
    }
    update(QRectF(part.x() * s, part.y() * s, part.width() * s, part.height() * s).toAlignedRect());
  }
  pending_ = QRegion();
}

double BoardView::scale() const { return static_cast<double>(width()) / form_.Image1.width(); }

BoardView::~BoardView() { form_.Image1.Canvas.onChange = nullptr; }

void BoardView::showHint() {
  const std::optional<ShotChoice>& hint = form_.match.hint();
  const bool same = hint.has_value() == shownHint_.has_value() &&
                    (!hint || (hint->disk == shownHint_->disk && hint->x == shownHint_->x && hint->y == shownHint_->y));
  if (same) return;
  shownHint_ = hint;
  update();
}

void BoardView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QTransform widgetToDevice = painter.deviceTransform();
  painter.scale(scale(), scale());
  // The board is painted from its shapes in the screen's own pixels, whatever the
  // window's scale and the screen's pixel ratio: sharp, never a stretched bitmap.
  const QTransform toDevice = painter.deviceTransform();
  const double scale = toDevice.m11();
  const QPointF origin = toDevice.map(QPointF(0, 0));
  const QPoint boardOrigin(static_cast<int>(std::lround(origin.x())), static_cast<int>(std::lround(origin.y())));
  // The board's picture pixels, each `scale` device pixels wide.
  const QRect board(boardOrigin, QSize(static_cast<int>(std::lround(form_.Image1.width() * scale)),
                                       static_cast<int>(std::lround(form_.Image1.height() * scale))));
  QRegion area;
  for (const QRect& part : event->region()) area += widgetToDevice.mapRect(QRectF(part)).toAlignedRect() & board;
  painter.save();
  painter.resetTransform();
  // What remains of the transform is the screen's pixel ratio.
  const QTransform screen = painter.deviceTransform();
  for (const QRect& part : area) {
    QImage pixels(part.size(), QImage::Format_RGB32);
    form_.Image1.Canvas.drawing()->paint(pixels, part.translated(-boardOrigin), scale);
    pixels.setDevicePixelRatio(screen.m11());
    painter.drawImage(screen.inverted().map(QPointF(part.topLeft())), pixels);
  }
  painter.restore();
  if (const std::optional<ShotChoice>& hint = form_.match.hint()) drawHint(painter, form_, *hint);
}

void BoardView::mousePressEvent(QMouseEvent* event) {
  const QPoint p = picturePoint(event, scale());
  form_.Image1MouseDown(p.x(), p.y());
  if (afterPressOrRelease) afterPressOrRelease();
}

void BoardView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = picturePoint(event, scale());
  form_.Image1MouseMove(p.x(), p.y());
}

void BoardView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = picturePoint(event, scale());
  form_.Image1MouseUp(p.x(), p.y());
  if (afterPressOrRelease) afterPressOrRelease();
}

void BoardView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second click of a double click comes as this event in place of its press:
  // the picture is saved first, then the click goes on as a press, and its
  // release follows as usual. Only the primary button's double click saves.
  if (event->button() == Qt::LeftButton) form_.Image1DblClick();
  const QPoint p = picturePoint(event, scale());
  form_.Image1MouseDown(p.x(), p.y());
  if (afterPressOrRelease) afterPressOrRelease();
}
