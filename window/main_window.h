// The game's window on the desktop: real widgets mirroring the form's controls,
// each shown again when its control changes.
#pragma once

#include <QMainWindow>

#include "form/Unit1.h"
#include "window/network_dialogs.h"

class BoardView;
class ClientView;
class SoundPlayer;
class QAction;
class QTimer;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  MainWindow();
  TForm1& form() { return form_; }
  // The widget of the client area: the turn panel, the bar, the board and the options panel.
  QWidget* clientArea() const;

 protected:
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildMenu();
  QAction* addMenuItem(QWidget* menu, const char* name, TMenuItem& item, void (TForm1::*command)());
  void installDesktop();
  // The client area fits its visible controls once the form has switched on automatic sizing.
  void fitClientArea();
  // Maximised or full screen: the window's size and place are the desktop's, not the player's.
  bool fillsScreen() const;
  // The window's size that shows the client area at `scale`.
  void resizeToScale(double scale);
  // The scale the window opens at: the stored one, else the largest whole one that fits.
  double startingScale() const;
  // The menu bar keeps its size: the last message shows as much of itself as fits.
  void fitLastMessage();
  void tick();
  // The real timer runs while the form's timer is on and a tick moves something.
  void runTimer();
  // The practice items, the hint and whether a replay runs follow the match,
  // which tells nothing of them: they are reckoned again after each command and
  // when a shot comes to rest.
  void showPracticeState();
  // Game > Host a network game: the dialog, then the listening link handed to
  // the form; while hosting, the addresses and the code again.
  void hostNetworkGame();
  // Game > Join a network game: the dialog, then the link to the host handed to the form.
  void joinNetworkGame();

  TForm1 form_;
  QTimer* timer_ = nullptr;
  QWidget* client_ = nullptr;
  ClientView* view_ = nullptr;
  QAction* fullScreen_ = nullptr;
  QAction* lastMessage_ = nullptr;
  QString shownMessage_;
  int shownMessageWidth_ = -1;
  double normalScale_ = 1.0;    // the scale of the window when neither maximised nor full screen
  bool sizeChosen_ = false;     // a size was stored, or the player resized the window
  bool fittingClient_ = false;  // the window follows the client area's new size
  BoardView* board_ = nullptr;
  SoundPlayer* sound_ = nullptr;
  // The height the window adds to its client area: the menu bar above it, the standing below.
  int barsHeight() const;
  // What the network dialogs propose: what was last chosen in them.
  HostSetup hostSetup_;
  JoinSetup joinSetup_;
  std::vector<std::string> hostedAddresses_;  // where the hosted game listens
};
