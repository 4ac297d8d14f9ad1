// Must not build: the page's C++ sees the layers without Qt, not the Qt WebSockets link.
#include "match/match.h"
#include "options/options.h"
#include "positions/position_json.h"
#include "websocket/websocket_link.h"
