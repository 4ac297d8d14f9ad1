// Disk Battle: the program entry.
#include <QApplication>
#include <iostream>

#include "window/command_line.h"
#include "window/main_window.h"
#include "window/widget_map.h"

int main(int argc, char** argv) {
  if (const auto status = answerInfoRequest(argc, argv, std::cout)) return *status;
  QApplication app(argc, argv);
  // Qt has taken its own options (-platform, -display ...) out of argv.
  if (const auto status = rejectArguments(argc, argv, std::cerr)) return *status;
  QApplication::setApplicationVersion(QStringLiteral(DISKBATTLE_VERSION));
  // Desktops find the game's entry, and with it the icon, by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral(DISKBATTLE_APP_ID));
  MainWindow window;
  startWidgetMap(window, {&window, window.clientArea()});
  window.show();
  return app.exec();
}
