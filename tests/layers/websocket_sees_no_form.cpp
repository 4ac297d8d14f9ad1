// Must not build: the sockets of a network game carry it without knowing the form that shows it.
#include "form/Unit1.h"
#include "websocket/websocket_link.h"
