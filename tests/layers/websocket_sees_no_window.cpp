// Must not build: the sockets of a network game know nothing of the window that opens them.
#include "websocket/websocket_link.h"
#include "window/main_window.h"
