// Must not build: the page's C++ sees the layers without Qt (the networked match among them), not the form.
#include "form/Unit1.h"
#include "match/match.h"
#include "net/net.h"
#include "options/options.h"
#include "positions/position_json.h"
