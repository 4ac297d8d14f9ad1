#include "window/board_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <cmath>
#include <optional>
#include <utility>

#include "form/Unit1.h"

namespace {

// Widget pixels are the board picture's pixels: the view is never scaled. A
// release outside the view still arrives here, with coordinates beyond its edges.
QPoint picturePoint(const QMouseEvent* event) {
  const QPointF p = event->position();
  return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

// The hint: an arrow from the release point through the disk to shoot, drawn
// over the board picture and never into it.
void drawHint(QPainter& painter, const TForm1& form, const ShotChoice& hint) {
  const TShar& disk = *form.shars[hint.disk];
  // The middle of the release pixel, and the disk's centre as it is drawn.
  const QPointF release(hint.x + 0.5, hint.y + 0.5);
  const QPointF centre(toPixel(disk.x), toPixel(disk.y));
  const QPointF along = centre - release;
  const double length = std::hypot(along.x(), along.y());
  if (length < 1.0) return;
  const QPointF unit = along / length;
  const QPointF normal(-unit.y(), unit.x());
  constexpr double kBeyond = 28.0;  // pixels the arrow runs on past the disk's centre
  constexpr double kHead = 10.0;    // pixels, length and width of the head
  const QPointF tip = centre + unit * kBeyond;
  const QPolygonF head({tip, tip - unit * kHead + normal * (kHead / 2), tip - unit * kHead - normal * (kHead / 2)});
  painter.setRenderHint(QPainter::Antialiasing);
  // A dark rim under a white arrow shows on any colours of the board.
  for (const auto& [colour, width] : {std::pair{QColor(0, 0, 0), 5.0}, std::pair{QColor(255, 255, 255), 2.0}}) {
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    painter.drawLine(release, tip - unit * kHead);
    painter.drawPolygon(head);
    painter.drawEllipse(release, 3.0, 3.0);
  }
}

}  // namespace

BoardView::BoardView(TForm1& form, QWidget* parent) : QWidget(parent), form_(form) {
  setFixedSize(form.Image1.width(), form.Image1.height());
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void BoardView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, form_.Image1.Canvas.image());
  if (const std::optional<ShotChoice>& hint = form_.practice.hint()) drawHint(painter, form_, *hint);
}

void BoardView::mousePressEvent(QMouseEvent* event) {
  const QPoint p = picturePoint(event);
  form_.Image1MouseDown(p.x(), p.y());
  if (afterEvent) afterEvent();
}

void BoardView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = picturePoint(event);
  form_.Image1MouseMove(p.x(), p.y());
  if (afterEvent) afterEvent();
}

void BoardView::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = picturePoint(event);
  form_.Image1MouseUp(p.x(), p.y());
  if (afterEvent) afterEvent();
}

void BoardView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second click of a double click comes as this event in place of its press:
  // the picture is saved first, then the click goes on as a press, and its
  // release follows as usual. Only the primary button's double click saves.
  if (event->button() == Qt::LeftButton) form_.Image1DblClick();
  const QPoint p = picturePoint(event);
  form_.Image1MouseDown(p.x(), p.y());
  if (afterEvent) afterEvent();
}
