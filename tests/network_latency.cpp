// Measures how long a shot takes from its release in one game window to the
// first frame of the other window's board that shows it moving, over a
// WebSocket on the loopback: two real windows in one process, one hosting and
// one joining through their menus and dialogs, people on both sides.
//
// Usage: network_latency [--shots N]   (under a display: xvfb-run -a network_latency)
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSpinBox>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "window/main_window.h"

namespace {

// Runs the event loop until `done`; exits the program when `seconds` pass first.
void runUntil(const std::function<bool()>& done, const char* what, int seconds = 20) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > seconds * 1000) {
      std::fprintf(stderr, "gave up waiting for %s\n", what);
      std::exit(1);
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
}

// Fills the dialog named `name` with `fill` and accepts it, once it stands open.
void whenDialogOpens(const char* name, const std::function<void(QDialog&)>& fill) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, name, fill] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || dialog->objectName() != QLatin1String(name)) return;
    poll->stop();
    poll->deleteLater();
    fill(*dialog);
    dialog->accept();
  });
  poll->start();
}

// A port no one listens on now.
int freePort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// The first frame painted on a widget after it is armed.
class FirstFrame : public QObject {
 public:
  explicit FirstFrame(QWidget& widget) { widget.installEventFilter(this); }
  void arm() {
    painted_ = false;
    clock_.start();
  }
  double millisecondsSinceArmed() const { return clock_.nsecsElapsed() / 1e6; }
  bool painted() const { return painted_; }
  double milliseconds() const { return nanoseconds_ / 1e6; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && clock_.isValid() && !painted_) {
      nanoseconds_ = clock_.nsecsElapsed();
      painted_ = true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QElapsedTimer clock_;
  bool painted_ = false;
  qint64 nanoseconds_ = 0;
};

// The median of `times` (milliseconds) with its 95 % interval, from the ranks that
// hold it (the binomial's normal approximation), and the fastest and slowest.
void report(std::vector<double> times, const char* what) {
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  const double spread = 1.96 * std::sqrt(static_cast<double>(n)) / 2;
  const auto rank = [&](double r) { return times[std::clamp<std::size_t>(std::lround(r), 0, n - 1)]; };
  std::printf("%zu shots, %s: median %.2f ms (95 %% interval %.2f .. %.2f), fastest %.2f, slowest %.2f\n", n, what,
              times[n / 2], rank(n / 2.0 - spread - 1), rank(n / 2.0 + spread), times.front(), times.back());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  int shots = 20;
  if (argc == 3 && std::strcmp(argv[1], "--shots") == 0) shots = std::atoi(argv[2]);
  // The windows' files go to a folder of their own.
  QTemporaryDir folder;
  QDir::setCurrent(folder.path());

  MainWindow host, guest;
  host.move(0, 0);
  guest.move(620, 0);
  host.show();
  guest.show();
  const int port = freePort();
  whenDialogOpens("HostDialog", [port](QDialog& dialog) { dialog.findChildren<QSpinBox*>().front()->setValue(port); });
  whenDialogOpens("HostedDialog", [](QDialog&) {});
  host.findChild<QAction*>(QStringLiteral("HostNetwork1"))->trigger();
  if (!host.form().network) {
    std::fprintf(stderr, "the host does not listen on port %d\n", port);
    return 1;
  }
  const QString code = QString::fromStdString(host.form().network->shownCode());
  whenDialogOpens("JoinDialog", [&](QDialog& dialog) {
    const QList<QLineEdit*> fields = dialog.findChildren<QLineEdit*>();
    fields[0]->setText(QStringLiteral("ws://127.0.0.1:%1").arg(port));
    fields[1]->setText(code);
  });
  guest.findChild<QAction*>(QStringLiteral("JoinNetwork1"))->trigger();

  MainWindow* windows[2] = {&host, &guest};
  FirstFrame hostFrame(*host.findChild<QWidget*>(QStringLiteral("Image1")));
  FirstFrame guestFrame(*guest.findChild<QWidget*>(QStringLiteral("Image1")));
  FirstFrame* frames[2] = {&hostFrame, &guestFrame};
  std::vector<double> latencies, firings;
  for (int shot = 0; shot < shots; ++shot) {
    int mover = -1;
    runUntil(
        [&] {
          for (int side = 0; side < 2; ++side) {
            if (windows[side]->form().network && windows[side]->form().network->personMayShoot()) mover = side;
          }
          return mover >= 0;
        },
        "a turn");
    TForm1& form = windows[mover]->form();
    // The first disk of the side to move on the board, shot towards the other side's line.
    int disk = 8 * mover + 1;
    while (!form.match.state().disks[disk].alive) ++disk;
    const TShar& d = form.match.state().disks[disk];
    const int x = toPixel(d.x), y = toPixel(d.y), away = mover == 0 ? -30 : 30;
    QWidget* board = windows[mover]->findChild<QWidget*>(QStringLiteral("Image1"));
    const double scale = board->width() / 461.0;
    const auto at = [scale](int px, int py) { return QPoint(int(px * scale), int(py * scale)); };
    QTest::mousePress(board, Qt::LeftButton, {}, at(x, y));
    QTest::mouseMove(board, at(x, y + away));
    FirstFrame& other = *frames[1 - mover];
    other.arm();
    QTest::mouseRelease(board, Qt::LeftButton, {}, at(x, y + away));
    // When the other end's match sets the disk moving: what the connection and the sessions take.
    const TForm1& otherForm = windows[1 - mover]->form();
    double fired = -1;
    runUntil(
        [&] {
          if (fired < 0 && otherForm.match.state().moving) fired = other.millisecondsSinceArmed();
          return other.painted();
        },
        "the other board's first frame");
    latencies.push_back(other.milliseconds());
    firings.push_back(fired < 0 ? other.milliseconds() : fired);
  }
  report(latencies, "release to the other board's first frame");
  report(firings, "release to the other end's match setting the disk moving");
  return 0;
}
