// Must not build: the networked match links no Qt.
#include <QImage>

#include "net/net.h"
