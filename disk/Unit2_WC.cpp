/*
 * Paints a live disk and restores its 20-pixel square from backcanvas; erase must come before x or
 * y changes.
 */
#include "disk/Unit2_WC.h"

void TShar::draw() {
  if (!alive) return;
  const int cx = toPixel(x);
  const int cy = toPixel(y);
  canvas->setPenColor(color);
  canvas->setBrushColor(color);
  canvas->ellipse(cx - 10, cy - 10, cx + 10, cy + 10);
}

void TShar::erase() {
  const int cx = toPixel(x);
  const int cy = toPixel(y);
  canvas->copyRect(cx - 10, cy - 10, cx + 10, cy + 10, *backcanvas);
}
