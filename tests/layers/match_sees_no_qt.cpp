// Must not build: the match links no Qt.
#include <QImage>

#include "match/match.h"
