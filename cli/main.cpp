// diskbattle-cli: the game's engine without a window.
#include <QGuiApplication>
#include <iostream>

#include "cli/app.h"

namespace {

// Qt's warnings about the desktop session (no runtime directory, no screen) are
// noise here: the tool's standard error carries its progress and its errors.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << message.toStdString() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(quietQtMessages);
  // The form paints its board and names on pictures, which need fonts but no screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication qt(argc, argv);
  return runCli(argc, argv, std::cout, std::cerr);
}
