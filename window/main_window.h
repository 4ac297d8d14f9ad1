// The game's window on the desktop: real widgets mirroring the form's controls.
#pragma once

#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <vector>

#include "form/Unit1.h"

class BoardView;
class OptionsView;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow();
  TForm1& form() { return form_; }

  // Brings every widget in line with the form's controls.
  void syncFromForm();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void buildMenu();
  QAction* addMenuItem(QWidget* menu, const char* name, TMenuItem& item, void (TForm1::*command)());
  void installDesktop();
  // The client area fits its visible controls once the form has switched on automatic sizing.
  void fitClientArea();
  void tick();

  TForm1 form_;
  QTimer timer_;
  QWidget* client_ = nullptr;
  BoardView* board_ = nullptr;
  QLabel* turnPanel_ = nullptr;
  QProgressBar* bar_ = nullptr;
  OptionsView* options_ = nullptr;
  std::vector<std::pair<const TMenuItem*, QAction*>> menuItems_;
};
