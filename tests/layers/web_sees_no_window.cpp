// Must not build: the page's C++ sees the layers without Qt, not the window.
#include "match/match.h"
#include "options/options.h"
#include "positions/position_json.h"
#include "window/main_window.h"
