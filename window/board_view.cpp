#include "window/board_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "form/Unit1.h"

namespace {

// Widget pixels are the board picture's pixels: the view is never scaled. A
// release outside the view still arrives here, with coordinates beyond its edges.
QPoint picturePoint(const QMouseEvent* event) {
  const QPointF p = event->position();
  return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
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
  // release follows as usual.
  form_.Image1DblClick();
  const QPoint p = picturePoint(event);
  form_.Image1MouseDown(p.x(), p.y());
  if (afterEvent) afterEvent();
}
