// Must not build: the networked match knows nothing of the player's side above it.
#include "net/net.h"
#include "play/play.h"
