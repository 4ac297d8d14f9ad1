// Must not build: the engine links no Qt.
#include "engine/shot_search.h"
#include <QImage>
