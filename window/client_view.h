// The client area on screen at one uniform scale that fits the window, its
// aspect kept, centred on the window's background. The widgets draw themselves
// at that scale, so text and edges stay sharp, and the mouse reaches them in
// their own pixels.
#pragma once

#include <QGraphicsView>
#include <functional>

class QGraphicsProxyWidget;

class ClientView : public QGraphicsView {
 public:
  // Takes `client`, a widget without a parent, and shows it.
  ClientView(QWidget* client, QWidget* parent);

  // Shows `widget` over the client area at `place` (client pixels), sized with the
  // scale, as a widget of its own: it repaints only the parts that change, where
  // the client area repaints the bounding box of all its changes at once.
  void placeOnTop(QWidget* widget, const QRect& place);

  // Screen pixels a client pixel.
  double scale() const { return scale_; }
  // The view's size that shows the client at `scale`.
  QSize sizeAt(double scale) const;
  // The smallest scale the view shrinks to.
  static constexpr double kSmallestScale = 0.5;

  // Called whenever the scale changes.
  std::function<void()> onScaleChanged;

  QSize sizeHint() const override { return sizeAt(scale_); }
  QSize minimumSizeHint() const override { return sizeAt(kSmallestScale); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fit();

  QWidget* client_;
  QGraphicsProxyWidget* proxy_ = nullptr;
  QWidget* onTop_ = nullptr;
  QRect onTopPlace_;
  double scale_ = 1.0;
};
