// Disk Battle: the program entry.
#include <QApplication>
#include <iostream>

#include "window/command_line.h"
#include "window/main_window.h"
#include "window/widget_map.h"

int main(int argc, char** argv) {
  if (const auto status = answerInfoRequest(argc, argv, std::cout)) return *status;
  if (const auto status = rejectArguments(argc, argv, std::cerr)) return *status;
  QApplication app(argc, argv);
  QApplication::setApplicationVersion(QStringLiteral(DISKBATTLE_VERSION));
  // Desktops find the game's entry, and with it the icon, by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral(DISKBATTLE_APP_ID));
  MainWindow window;
  startWidgetMap(window, {&window, window.clientArea()});
  window.show();
  const int status = app.exec();
  // The options that could not be saved at the close were lost: the shell hears of it too.
  return status != 0 ? status : window.form().settingsLostOnClose ? 1 : 0;
}
