// Must not build: the player's side is the same under the window, the page and the tool.
#include <QImage>

#include "play/play.h"
