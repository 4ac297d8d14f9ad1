// Must not build: the engine knows nothing of the form.
#include "engine/shot_search.h"
#include "form/Unit1.h"
