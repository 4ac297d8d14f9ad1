// Must not build: the page's C++ sees the layers without Qt (the networked match among them), not the window.
#include "match/match.h"
#include "net/net.h"
#include "options/options.h"
#include "positions/position_json.h"
#include "window/main_window.h"
