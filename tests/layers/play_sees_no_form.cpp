// Must not build: the player's side knows nothing of the form that shows it.
#include "form/Unit1.h"
#include "play/play.h"
