#include "window/main_window.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>

#include "toolkit/color.h"
#include "window/board_view.h"

namespace {

QString text(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }
QColor qcolor(TColor c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

QFont pixelFont(int pixels, bool bold) {
  QFont f;
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

}  // namespace

MainWindow::MainWindow() {
  setWindowTitle(QStringLiteral("Form1"));
  setFont(pixelFont(11, false));

  auto* client = new QWidget(this);
  setCentralWidget(client);

  turnPanel_ = new QLabel(text(form_.Panel1.caption), client);
  turnPanel_->setGeometry(0, 0, 57, 57);
  turnPanel_->setAlignment(Qt::AlignCenter);
  turnPanel_->setFont(pixelFont(13, true));
  turnPanel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  turnPanel_->setAutoFillBackground(true);

  bar_ = new QProgressBar(client);
  bar_->setGeometry(0, 64, 57, 396);
  bar_->setOrientation(Qt::Vertical);
  bar_->setRange(form_.ProgressBar1.min(), form_.ProgressBar1.max());
  bar_->setTextVisible(false);

  board_ = new BoardView(form_, client);
  board_->move(64, 0);
  board_->afterEvent = [this] { syncFromForm(); };

  lastMessage_ = menuBar()->addAction(text(form_.Lastmessage1.caption));
  QFont bold = menuBar()->font();
  bold.setBold(true);  // the default item
  lastMessage_->setFont(bold);
  connect(lastMessage_, &QAction::triggered, this, [this] {
    QMessageBox::information(this, windowTitle(), text("Last message: " + form_.Lastmessage1.caption));
  });

  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(form_.Timer1.interval);
  connect(&timer_, &QTimer::timeout, this, &MainWindow::tick);
  form_.Timer1.onEnabledChanged = [this](bool on) {
    if (on) {
      timer_.start();
    } else {
      timer_.stop();
    }
  };
  form_.ProgressBar1.onRepaint = [this] {
    bar_->setValue(form_.ProgressBar1.position());
    bar_->repaint();
  };
  form_.desktop.repaint = [this] {
    syncFromForm();
    repaint();
  };
  form_.desktop.moveWindow = [this](int left, int top) { move(left, top); };
  form_.desktop.showMessage = [this](const std::string& message) {
    QMessageBox::information(this, windowTitle(), text(message));
  };

  client->setFixedSize(525, 461);
  move(form_.Left, form_.Top);
  form_.FormCreate();
  syncFromForm();
}

void MainWindow::tick() {
  // One step per tick, whatever the real time between ticks.
  if (form_.Timer1.enabled()) form_.Timer1Timer();
  syncFromForm();
}

void MainWindow::syncFromForm() {
  QPalette palette = turnPanel_->palette();
  palette.setColor(QPalette::Window, qcolor(form_.Panel1.color));
  turnPanel_->setPalette(palette);
  bar_->setValue(form_.ProgressBar1.position());
  lastMessage_->setText(text(form_.Lastmessage1.caption));
  board_->update();
}
