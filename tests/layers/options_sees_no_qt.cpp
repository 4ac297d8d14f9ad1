// Must not build: the options link no Qt.
#include <QString>

#include "options/options.h"
