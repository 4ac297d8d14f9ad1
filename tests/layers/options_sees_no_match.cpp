// Must not build: the options lie below the match.
#include "match/match.h"
#include "options/options.h"
