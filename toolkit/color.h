// Colour values: 0x00BBGGRR, red in the low byte.
#pragma once

#include <cstdint>

using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clGreen = 0x008000;  // 32768
inline constexpr TColor clOlive = 0x008080;  // 32896
inline constexpr TColor clRed = 0x0000FF;    // 255
inline constexpr TColor clBlue = 0xFF0000;   // 16711680
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clBtnFace = 0xF0F0F0;

// The mask keeps the result within 0..255 even when the top byte is set.
inline constexpr int redOf(TColor c) { return static_cast<int>(c & 0xFF); }
inline constexpr int greenOf(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
inline constexpr int blueOf(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }
// Each part keeps only its low eight bits, so 256 wraps to 0 instead of stopping at 255. For
// example, (128, 128, 0) gives 0x80 | 0x8000 = 0x8080, which is clOlive.
inline constexpr TColor rgbColor(int r, int g, int b) {
  return static_cast<TColor>(r & 0xFF) | (static_cast<TColor>(g & 0xFF) << 8) | (static_cast<TColor>(b & 0xFF) << 16);
}
