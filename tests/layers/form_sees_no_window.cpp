// Must not build: the form knows nothing of the Qt widgets that show it.
#include "form/Unit1.h"
#include "window/main_window.h"
