// The board picture on screen at the window's scale: shows Image1 and hands the
// mouse to the game in the picture's pixels.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <functional>
#include <optional>

#include "engine/engine.h"

class TForm1;

class BoardView : public QWidget {
  Q_OBJECT
 public:
  BoardView(TForm1& form, QWidget* parent);
  ~BoardView() override;
  // Paints the board again where the hint's arrow comes or goes.
  void showHint();
  // Widget pixels a picture pixel: the view sizes the board with the window.
  double scale() const;
  // Called after the game has handled a press or a release of a mouse button.
  std::function<void()> afterPressOrRelease;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // Paints again the parts of the picture whose pixels changed since they were last painted.
  void paintChanges();

  TForm1& form_;
  std::optional<ShotChoice> shownHint_;
  QImage shown_;     // the picture as last painted
  QRegion pending_;  // where it may have changed since
  bool flushPosted_ = false;
};
