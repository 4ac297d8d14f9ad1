// Must not build: the networked match knows nothing of the form that shows it.
#include "form/Unit1.h"
#include "net/net.h"
