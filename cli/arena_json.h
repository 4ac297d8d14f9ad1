// The arena's results as JSON, written and read back.
#pragma once

#include <string>

#include "cli/arena.h"
#include "positions/position_json.h"

Json arenaJson(const ArenaRun& run);

// An arena's JSON output read back; throws InputError naming `where`.
ArenaRun readArenaJson(const std::string& text, const std::string& where);
ArenaRun readArenaFile(const std::string& path);
