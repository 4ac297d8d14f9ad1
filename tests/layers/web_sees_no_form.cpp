// Must not build: the page's C++ sees the layers without Qt, not the form.
#include "form/Unit1.h"
#include "match/match.h"
#include "options/options.h"
#include "positions/position_json.h"
