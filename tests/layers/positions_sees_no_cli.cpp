// Must not build: the position format lies below the tool.
#include "cli/app.h"
#include "positions/position_json.h"
