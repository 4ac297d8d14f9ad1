#include "window/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "match/board_picture.h"
#include "match/texts.h"
#include "websocket/websocket_link.h"
#include "window/board_view.h"
#include "window/client_view.h"
#include "window/options_view.h"
#include "window/sound_player.h"
#include "window/widget_helpers.h"

QString fileDialogFilter(const std::string& filter) {
  const QStringList parts = qtext(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
    // Qt reads the patterns from the parentheses of the description.
    const QString description = parts[i];
    filters << (description.contains(QLatin1Char('(') + patterns + QLatin1Char(')'))
                    ? description
                    : description + QStringLiteral(" (") + patterns + QLatin1Char(')'));
  }
  return filters.join(QStringLiteral(";;"));
}

// A page of text in a dialog of its own, read at leisure: the help.
static void showTextPage(QWidget* parent, const std::string& title, const std::string& text) {
  QDialog page(parent);
  page.setObjectName(QStringLiteral("HelpPage"));
  page.setWindowTitle(qtext(title));
  auto* label = new QLabel(qtext(text));
  label->setObjectName(QStringLiteral("HelpText"));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setMargin(8);
  auto* scroll = new QScrollArea;
  scroll->setWidget(label);
  scroll->setWidgetResizable(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &page, &QDialog::reject);
  auto* layout = new QVBoxLayout(&page);
  layout->addWidget(scroll);
  layout->addWidget(buttons);
  page.resize(page.fontMetrics().averageCharWidth() * 72, page.fontMetrics().height() * 30);
  page.exec();
}

// The window's icon in every size drawn for it, built into the program.
static QIcon gameIcon() {
  Q_INIT_RESOURCE(game_icon);
  QIcon icon;
  for (const QString& name : QDir(QStringLiteral(":/icons")).entryList())
    icon.addFile(QStringLiteral(":/icons/") + name);
  return icon;
}

MainWindow::MainWindow() {
  // The board is shown at any scale from the shapes drawn on it and on its background.
  form_.Image1.Canvas.keepDrawing();
  form_.Image2.Canvas.keepDrawing();
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Form1"));
  setWindowIcon(gameIcon());
  setFont(pixelFont(11, false));
  // The menus and dialogs are windows of their own: they take the window's font too.
  setAttribute(Qt::WA_WindowPropagation);

  client_ = new QWidget;
  client_->setObjectName(QStringLiteral("client"));
  client_->setFont(font());

  auto* turnPanel = new QLabel(client_);
  turnPanel->setObjectName(QStringLiteral("Panel1"));
  turnPanel->setGeometry(0, 0, kTurnPanelSize, kTurnPanelSize);
  turnPanel->setAlignment(Qt::AlignCenter);
  turnPanel->setFont(pixelFont(kTurnPanelFontPixels, true));
  turnPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  turnPanel->setAutoFillBackground(true);
  mirror(
      [this, turnPanel] {
        turnPanel->setText(qtext(form_.Panel1.caption));
        showBackground(*turnPanel, form_.Panel1.color);
      },
      form_.Panel1.caption, form_.Panel1.color);

  auto* bar = new QProgressBar(client_);
  bar->setObjectName(QStringLiteral("ProgressBar1"));
  bar->setGeometry(0, kTurnPanelSize + kPanelGap, kTurnPanelSize, kBarLength);
  bar->setOrientation(Qt::Vertical);
  bar->setRange(form_.ProgressBar1.min(), form_.ProgressBar1.max());
  bar->setTextVisible(false);
  bar->setValue(form_.ProgressBar1.position());
  form_.ProgressBar1.watchPosition([this, bar] { bar->setValue(form_.ProgressBar1.position()); });
  form_.ProgressBar1.onRepaint = [bar] { bar->repaint(); };

  // The board's room in the client area; the board itself is shown over it.
  auto* boardPlace = new QWidget(client_);
  boardPlace->setGeometry(kTurnPanelSize + kPanelGap, 0, form_.Image1.width(), form_.Image1.height());
  board_ = new BoardView(form_, nullptr);
  board_->setObjectName(QStringLiteral("Image1"));
  board_->afterPressOrRelease = [this] { showPracticeState(); };

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer1"));
  timer_->setTimerType(Qt::PreciseTimer);
  timer_->setInterval(form_.Timer1.interval);
  connect(timer_, &QTimer::timeout, this, &MainWindow::tick);
  form_.Timer1.onEnabledChanged = [this](bool) { runTimer(); };
  form_.Pause1.checked.watch([this] { runTimer(); });

  auto* options = new OptionsView(form_, client_);
  options->setGeometry(528, 0, 249, 460);
  mirror(
      [this, options] {
        options->setVisible(form_.GroupBox1.visible);
        fitClientArea();
        runTimer();
      },
      form_.GroupBox1.visible);

  buildMenu();
  // The match's standing under the board, outside the client area that the game lays out.
  auto* standing = new QLabel;
  standing->setObjectName(QStringLiteral("Standing1"));
  standing->setTextFormat(Qt::PlainText);
  statusBar()->setSizeGripEnabled(false);
  // A height of its own from the start: the window's size is reckoned before the bar is ever laid out.
  statusBar()->setFixedHeight(standing->fontMetrics().height() + 4);
  statusBar()->addWidget(standing, 1);
  mirror([this, standing] { standing->setText(qtext(form_.Standing1.caption)); }, form_.Standing1.caption);
  sound_ = new SoundPlayer(this);
  installDesktop();

  client_->resize(kTurnPanelSize + kPanelGap + kPictureSize, kPictureSize);
  view_ = new ClientView(client_, this);
  view_->setObjectName(QStringLiteral("clientView"));
  view_->placeOnTop(board_, boardPlace->geometry());
  setCentralWidget(view_);
  view_->onScaleChanged = [this] {
    if (fittingClient_ || fillsScreen() || view_->sizeAt(view_->scale()) == view_->sizeAt(normalScale_)) return;
    // The player has resized the window: its size is theirs, kept for the next start.
    normalScale_ = view_->scale();
    sizeChosen_ = true;
  };
  move(form_.Left, form_.Top);
  form_.FormCreate();
  fitClientArea();
  showPracticeState();
  sizeChosen_ = form_.ClientHeight > 0;
  resizeToScale(startingScale());
}

QWidget* MainWindow::clientArea() const { return client_; }

bool MainWindow::fillsScreen() const { return (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0; }

void MainWindow::resizeToScale(double scale) {
  normalScale_ = scale;
  const QSize client = view_->sizeAt(scale);
  resize(client.width(), client.height() + barsHeight());
}

int MainWindow::barsHeight() const { return menuBar()->sizeHint().height() + statusBar()->height(); }

double MainWindow::startingScale() const {
  const QScreen* screen = QGuiApplication::screenAt(QPoint(form_.Left, form_.Top));
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const int clientHeight = client_->height();
  // What the client area may take of the screen's height beside the menu bar.
  auto room = [&](double share) { return share * screen->availableGeometry().height() - barsHeight(); };
  if (form_.ClientHeight > 0) {
    return std::clamp(static_cast<double>(form_.ClientHeight) / clientHeight, ClientView::kSmallestScale,
                      std::max(1.0, room(1.0) / clientHeight));
  }
  // The largest whole scale whose client area and menu bar take at most 60 % of the
  // screen's height, so that the window with its frame stays within about two
  // thirds: 1 on a screen of 1080 lines, 2 on one of 2160.
  constexpr double kShareOfScreen = 0.6;
  return std::max(1.0, std::floor(room(kShareOfScreen) / clientHeight));
}

void MainWindow::buildMenu() {
  menuBar()->setObjectName(QStringLiteral("MainMenu1"));
  QMenu* game = menuBar()->addMenu(qtext(form_.Game1.caption));
  game->menuAction()->setObjectName(QStringLiteral("Game1"));
  addMenuItem(game, "New1", form_.New1, &TForm1::New1Click);
  addMenuItem(game, "Pause1", form_.Pause1, &TForm1::Pause1Click)->setCheckable(true);
  addMenuItem(game, "TakeBack1", form_.TakeBack1, &TForm1::TakeBack1Click);
  addMenuItem(game, "WatchAgain1", form_.WatchAgain1, &TForm1::WatchAgain1Click);
  addMenuItem(game, "Hint1", form_.Hint1, &TForm1::Hint1Click);
  game->addSeparator();
  connect(addMenuItem(game, "HostNetwork1", form_.HostNetwork1, nullptr), &QAction::triggered, this,
          &MainWindow::hostNetworkGame);
  connect(addMenuItem(game, "JoinNetwork1", form_.JoinNetwork1, nullptr), &QAction::triggered, this,
          &MainWindow::joinNetworkGame);
  addMenuItem(game, "LeaveNetwork1", form_.LeaveNetwork1, &TForm1::LeaveNetwork1Click);
  game->addSeparator()->setObjectName(QStringLiteral("N1"));
  addMenuItem(game, "Exit1", form_.Exit1, &TForm1::Exit1Click);
  QMenu* options = menuBar()->addMenu(qtext(form_.Options1.caption));
  options->menuAction()->setObjectName(QStringLiteral("Options1"));
  addMenuItem(options, "Showoptions1", form_.Showoptions1, &TForm1::Showoptions1Click);
  // A command of the window alone: the game never sees it.
  fullScreen_ = options->addAction(QString::fromLatin1(texts::kFullScreen));
  fullScreen_->setObjectName(QStringLiteral("FullScreen1"));
  fullScreen_->setShortcut(QKeySequence(Qt::Key_F11));
  fullScreen_->setCheckable(true);
  connect(fullScreen_, &QAction::triggered, this, [this] { setWindowState(windowState() ^ Qt::WindowFullScreen); });
  addMenuItem(options, "Savesceen1", form_.Savesceen1, nullptr);
  QMenu* help = menuBar()->addMenu(qtext(form_.N2.caption));
  help->menuAction()->setObjectName(QStringLiteral("N2"));
  addMenuItem(help, "Help1", form_.Help1, &TForm1::Help1Click)->setShortcut(QKeySequence(Qt::Key_F1));
  addMenuItem(help, "About1", form_.About1, &TForm1::About1Click);
  lastMessage_ = addMenuItem(menuBar(), "Lastmessage1", form_.Lastmessage1, &TForm1::Lastmessage1Click);
  form_.Lastmessage1.caption.watch([this] { fitLastMessage(); });
  fitLastMessage();
}

QAction* MainWindow::addMenuItem(QWidget* menu, const char* name, TMenuItem& item, void (TForm1::*command)()) {
  auto* action = new QAction(qtext(item.caption), menu);
  action->setObjectName(QString::fromLatin1(name));
  mirror(
      [action, &item] {
        action->setChecked(item.checked);
        action->setEnabled(item.enabled);
      },
      item.checked, item.enabled);
  // The last message shows as much of itself as fits the menu bar (fitLastMessage).
  if (&item != &form_.Lastmessage1) item.caption.watch([action, &item] { action->setText(qtext(item.caption)); });
  if (item.shortCut != 0) {
    // A shortcut value is a key code with modifier bits (Shift 0x2000, Ctrl 0x4000,
    // Alt 0x8000); letters and digits have the same codes as Qt's keys.
    Qt::KeyboardModifiers modifiers;
    if (item.shortCut & 0x2000) modifiers |= Qt::ShiftModifier;
    if (item.shortCut & 0x4000) modifiers |= Qt::ControlModifier;
    if (item.shortCut & 0x8000) modifiers |= Qt::AltModifier;
    action->setShortcut(QKeySequence(QKeyCombination(modifiers, Qt::Key(item.shortCut & 0xFF))));
  }
  if (item.isDefault) {
    QFont bold = menu->font();
    bold.setBold(true);
    action->setFont(bold);
  }
  if (command != nullptr) {
    connect(action, &QAction::triggered, this, [this, command] {
      (form_.*command)();
      showPracticeState();
    });
  }
  menu->addAction(action);
  return action;
}

void MainWindow::installDesktop() {
  TDesktop& desktop = form_.desktop;
  desktop.chooseColor = [this](TColor initial) -> std::optional<TColor> {
    const QColor chosen = QColorDialog::getColor(qcolor(initial), this);
    if (!chosen.isValid()) return std::nullopt;
    return gameColor(chosen);
  };
  desktop.chooseSaveFile = [this](const std::string& filter) -> std::optional<std::string> {
    const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), fileDialogFilter(filter));
    if (name.isEmpty()) return std::nullopt;
    return gameText(name);
  };
  desktop.showMessage = [this](const std::string& message) {
    QMessageBox::information(this, windowTitle(), qtext(message));
  };
  desktop.showPage = [this](const std::string& title, const std::string& text) { showTextPage(this, title, text); };
  desktop.playSound = [this](const SoundCue& cue) { sound_->play(cue); };
  desktop.reportError = [this](const std::string& message) {
    QMessageBox::critical(this, windowTitle(), qtext(message));
  };
  desktop.closeWindow = [this] { close(); };
  desktop.repaint = [this] { repaint(); };
  desktop.handleArrivedInput = [] { QGuiApplication::sync(); };
  desktop.moveWindow = [this](int left, int top) {
    if (!fillsScreen()) move(left, top);
  };
  desktop.post = [this](std::function<void()> work) {
    QMetaObject::invokeMethod(
        this,
        [this, work = std::move(work)] {
          work();
          showPracticeState();
        },
        Qt::QueuedConnection);
  };
}

void MainWindow::hostNetworkGame() {
  if (form_.network) {
    showHostedGame(this, hostedAddresses_, form_.network->shownCode());
    return;
  }
  hostSetup_.seat = {form_.Edit1.text, form_.CheckBox1.checked, form_.TrackBar1.position()};
  const std::optional<HostSetup> setup = askHostSetup(this, hostSetup_);
  if (!setup) return;
  hostSetup_ = *setup;
  auto link = std::make_unique<WebSocketHostLink>();
  std::string error;
  if (!link->listen(QHostAddress::Any, setup->port, error)) {
    form_.setLastMessage("Cannot host a network game on port " + std::to_string(setup->port) + ": " + error);
    QMessageBox::warning(this, windowTitle(), qtext(form_.Lastmessage1.caption));
    return;
  }
  link->changed = [this] { showPracticeState(); };
  hostedAddresses_ = link->addresses();
  form_.hostNetworkGame(setup->seat, std::move(link));
  showPracticeState();
  showHostedGame(this, hostedAddresses_, form_.network->shownCode());
}

void MainWindow::joinNetworkGame() {
  if (form_.network) return;
  // A joiner plays side 1, a creator side 0: each proposed as the panel has it.
  joinSetup_.seat = {form_.Edit2.text, form_.CheckBox2.checked, form_.TrackBar2.position()};
  joinSetup_.creatorSeat = {form_.Edit1.text, form_.CheckBox1.checked, form_.TrackBar1.position()};
  const std::optional<JoinSetup> setup = askJoinSetup(this, joinSetup_);
  if (!setup) return;
  joinSetup_ = *setup;
  const std::optional<QUrl> address = joinAddress(setup->address);
  // A link pasted as the address brings its code when none was typed.
  const std::string typedCode = gameText(setup->code);
  const std::optional<std::string> code =
      net::normalJoinCode(typedCode.empty() ? linkedJoinCode(setup->address) : typedCode);
  if (!address || (!code && !setup->create)) {
    form_.setLastMessage(address ? texts::kNotAJoinCode : texts::kNotAnAddress);
    QMessageBox::warning(this, windowTitle(), qtext(form_.Lastmessage1.caption));
    return;
  }
  auto link = std::make_unique<WebSocketGuestLink>(*address);
  if (setup->create) {
    // The code the server gives is shown once, to pass on, when the event that brought it is done.
    link->changed = [this, server = gameText(address->toString()), shown = false]() mutable {
      showPracticeState();
      if (shown || !form_.network || form_.network->shownCode().empty()) return;
      shown = true;
      QMetaObject::invokeMethod(
          this,
          [this, server, code = form_.network->shownCode(), join = form_.network->joinLink(server),
           watch = form_.network->watchLink(server)] { showCreatedGame(this, server, code, join, watch); },
          Qt::QueuedConnection);
    };
    form_.createNetworkGame(setup->creatorSeat, std::move(link));
  } else {
    link->changed = [this] { showPracticeState(); };
    form_.joinNetworkGame(*code, setup->seat, std::move(link));
  }
  showPracticeState();
}

void MainWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) fullScreen_->setChecked(isFullScreen());
  QMainWindow::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The size the player gave the window, as it stands when neither maximised nor full screen.
  if (sizeChosen_) form_.ClientHeight = static_cast<int>(std::lround(client_->height() * normalScale_));
  form_.FormClose();
  event->accept();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  // The settings file stores where the window stands when it closes.
  if (!fillsScreen()) {
    form_.Left = x();
    form_.Top = y();
  }
  QMainWindow::moveEvent(event);
}

void MainWindow::tick() {
  // One step per tick, whatever the real time between ticks.
  if (!form_.Timer1.enabled()) return;
  form_.Timer1Timer();
  // The practice items can be chosen, and a hint shown, only at rest.
  if (!form_.Timer1.enabled()) showPracticeState();
}

void MainWindow::runTimer() {
  // A tick does nothing while the game is held: nothing moves, nothing ticks.
  const bool run = form_.Timer1.enabled() && !form_.held();
  if (run == timer_->isActive()) return;
  if (run) {
    timer_->start();
  } else {
    timer_->stop();
  }
}

void MainWindow::fitClientArea() {
  if (!form_.AutoSize) return;
  QRect needed;
  for (const QWidget* control : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!control->isHidden()) needed |= control->geometry();
  }
  const QSize size(needed.right() + 1, needed.bottom() + 1);
  if (size == client_->size()) return;
  // A window of the player's size grows to the right with the options panel, at its scale.
  fittingClient_ = true;
  client_->resize(size);
  if (!fillsScreen()) resizeToScale(normalScale_);
  fittingClient_ = false;
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  fitLastMessage();
}

void MainWindow::fitLastMessage() {
  const QString message = qtext(form_.Lastmessage1.caption);
  // Before the window shows, the bar has no width of its own yet.
  const int width = menuBar()->isVisible() ? menuBar()->width() : -1;
  if (message == shownMessage_ && width == shownMessageWidth_) return;
  shownMessage_ = message;
  shownMessageWidth_ = width;
  // The item shows the message as it stands: an "&" in a name is no access key.
  auto show = [this](QString text) { lastMessage_->setText(text.replace(QLatin1Char('&'), QStringLiteral("&&"))); };
  if (width < 0) {
    show(message);
    return;
  }
  // The longest shortening of the message whose item the bar still shows; the
  // item shows it whole when chosen. It keeps the message's end, where a
  // network game's code and whose turn it is stand.
  auto fits = [this, &show](const QString& text) {
    show(text);
    const QRect place = menuBar()->actionGeometry(lastMessage_);
    return place.isValid() && place.right() < menuBar()->width();
  };
  if (fits(message)) return;
  const QFontMetrics metrics(lastMessage_->font());
  int shorter = 0, longer = metrics.horizontalAdvance(message);
  while (longer - shorter > 1) {
    const int middle = (shorter + longer) / 2;
    (fits(metrics.elidedText(message, Qt::ElideMiddle, middle)) ? shorter : longer) = middle;
  }
  show(metrics.elidedText(message, Qt::ElideMiddle, shorter));
}

void MainWindow::showPracticeState() {
  form_.enablePracticeItems();
  board_->showHint();
  // A new match can end a replay of a paused game with the timer on.
  runTimer();
}
