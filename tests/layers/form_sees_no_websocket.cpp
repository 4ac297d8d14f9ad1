// Must not build: the form plays a network game through whatever link it is given, not through Qt's sockets.
#include "form/Unit1.h"
#include "websocket/websocket_link.h"
