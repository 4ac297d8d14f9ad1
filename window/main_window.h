// The game's window on the desktop: real widgets mirroring the form's controls.
#pragma once

#include <QMainWindow>
#include <QTimer>

#include "window/Unit1.h"

class BoardView;
class QAction;
class QLabel;
class QProgressBar;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow();
  TForm1& form() { return form_; }

  // Brings every widget in line with the form's controls.
  void syncFromForm();

 private:
  void tick();

  TForm1 form_;
  QTimer timer_;
  BoardView* board_ = nullptr;
  QLabel* turnPanel_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QAction* lastMessage_ = nullptr;
};
