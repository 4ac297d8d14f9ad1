// Must not build: the match knows nothing of the form that shows it.
#include "form/Unit1.h"
#include "match/match.h"
