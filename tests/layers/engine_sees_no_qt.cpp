// Must not build: the engine links no Qt.
#include <QImage>

#include "engine/shot_search.h"
