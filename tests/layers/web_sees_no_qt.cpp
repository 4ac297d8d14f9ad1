// Must not build: the page's C++ sees no Qt.
#include <QImage>

#include "match/match.h"
#include "net/net.h"
#include "options/options.h"
#include "positions/position_json.h"
