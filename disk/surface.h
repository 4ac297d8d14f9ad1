// What a disk needs of the surface it is drawn on.
#pragma once

#include <cstdint>

// Rectangles are (left, top, right, bottom) and cover the pixels left..right-1, top..bottom-1.
class DiskSurface {
 public:
  virtual void setPenColor(std::uint32_t color) = 0;
  virtual void setBrushColor(std::uint32_t color) = 0;
  // Filled ellipse inscribed in the rectangle, outlined in the pen colour.
  virtual void ellipse(int left, int top, int right, int bottom) = 0;
  // Copies the rectangle of `source` onto the same rectangle of this surface.
  virtual void copyRect(int left, int top, int right, int bottom, const DiskSurface& source) = 0;

 protected:
  ~DiskSurface() = default;
};
