/*
 * Shows one widget, held in a graphics scene through a proxy, at the largest uniform scale that
 * fits the viewport, but not below kSmallestScale. Resizing the view, resizing the client and
 * placing a widget on top all end in fit(), which works out scale, margins and the top widget's
 * geometry together.
 */
#include "window/client_view.h"

#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <algorithm>
#include <cmath>

ClientView::ClientView(QWidget* client, QWidget* parent) : QGraphicsView(parent), client_(client) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The margins around the client show the window's own background.
  setBackgroundBrush(palette().window());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* scene = new QGraphicsScene(this);
  setScene(scene);
  proxy_ = scene->addWidget(client_);
  // Each paint draws only what was exposed, not the whole client area.
  proxy_->setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
  client_->installEventFilter(this);
  fit();
}

QSize ClientView::sizeAt(double scale) const {
  return {static_cast<int>(std::lround(client_->width() * scale)),
          static_cast<int>(std::lround(client_->height() * scale))};
}

void ClientView::placeOnTop(QWidget* widget, const QRect& place) {
  onTop_ = widget;
  onTopPlace_ = place;
  // A child of the viewport lies outside the scene, so the view's transform does not reach it and
  // fit() must scale it by hand.
  widget->setParent(viewport());
  widget->show();
  fit();
}

void ClientView::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  fit();
}

bool ClientView::eventFilter(QObject* watched, QEvent* event) {
  // The client grows and shrinks with the options panel.
  if (watched == client_ && event->type() == QEvent::Resize) {
    proxy_->resize(client_->size());
    fit();
  }
  return QGraphicsView::eventFilter(watched, event);
}

void ClientView::fit() {
  const QSize client = client_->size();
  // The divisions below need a width and height above zero.
  if (client.isEmpty()) return;
  // The tighter side decides: a 500 x 400 client in a 1000 x 600 viewport gets min(2, 1.5) = 1.5,
  // is shown at 750 x 600 and has a left margin of 125.
  const double scale = std::max(kSmallestScale, std::min(static_cast<double>(viewport()->width()) / client.width(),
                                                         static_cast<double>(viewport()->height()) / client.height()));
  // Centred on whole screen pixels, so that the client's edges are sharp.
  const QSize shown = sizeAt(scale);
  const int left = std::max(0, (viewport()->width() - shown.width()) / 2);
  const int top = std::max(0, (viewport()->height() - shown.height()) / 2);
  setSceneRect(QRectF(-left / scale, -top / scale, viewport()->width() / scale, viewport()->height() / scale));
  setTransform(QTransform::fromScale(scale, scale));
  if (onTop_ != nullptr) {
    auto at = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    onTop_->setGeometry(left + at(onTopPlace_.x()), top + at(onTopPlace_.y()), at(onTopPlace_.width()),
                        at(onTopPlace_.height()));
  }
  if (scale == scale_) return;
  // Stored before the calls below, since sizeHint() and scale() read it.
  scale_ = scale;
  updateGeometry();
  if (onScaleChanged) onScaleChanged();
}
