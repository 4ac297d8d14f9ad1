// Where each named widget stands on the screen, for the tests that drive the real
// window: X tools see the window, not the widgets inside it.
#pragma once

#include <initializer_list>

class QWidget;

// When the environment variable DISKBATTLE_WIDGET_MAP names a file, keeps in it one
// line "NAME LEFT TOP WIDTH HEIGHT" (screen pixels) for every visible widget with an
// object name under `roots`, written again whenever one of them is shown, hidden,
// moved or resized, and one line "message: TEXT" for each message box standing
// open, its text on one line. Does nothing without the variable.
void startWidgetMap(QWidget& window, std::initializer_list<QWidget*> roots);
