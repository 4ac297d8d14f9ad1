// Must not build: the match knows nothing of the form that shows it.
#include "match/match.h"
#include "form/Unit1.h"
