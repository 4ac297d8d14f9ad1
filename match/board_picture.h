// The board picture's layout, for every front end that shows it: how its
// background is painted from the three board colours, where the two name
// bands lie and where the names are written, and the turn panel and the
// strength bar beside it. Pixels of the 461 x 461 picture.
#pragma once

#include <array>

#include "disk/Unit2_WC.h"

inline constexpr int kPictureSize = 461;     // the board picture, both axes
inline constexpr int kBackgroundSize = 500;  // the background it is restored from, both axes

// Beside the board, at its natural size: the turn panel, a square at the top
// left; the strength bar under it; the board to their right.
inline constexpr int kTurnPanelSize = 57;        // the panel's side and the bar's width
inline constexpr int kTurnPanelFontPixels = 13;  // the panel's caption, bold
inline constexpr int kPanelGap = 7;              // between the panel and the bar, and between them and the board
inline constexpr int kBarLength = 396;           // the bar's height
inline constexpr int kBarSteps = 8;              // the bar's highest value: a full drag, or every own disk tried

// The colours of the board, chosen at the start of a match.
enum class BoardColor { kTable, kLight, kDark };

// A rectangle (left, top, right, bottom), outlined in `pen` and filled with `brush`.
struct PaintedRect {
  int left, top, right, bottom;
  BoardColor pen, brush;
};

inline constexpr int kBoardSquares = 8;  // squares a side
inline constexpr int kLightLeft = 65;    // first pixel of the light area, both axes

// The background in painting order: the table, the light area, its dark frame,
// then the dark squares, the top-left and bottom-right squares of each 2 x 2
// block. The light squares are what the dark ones leave of the light area.
inline constexpr std::array<PaintedRect, 3 + kBoardSquares * kBoardSquares / 2> backgroundRects() {
  using enum BoardColor;
  std::array<PaintedRect, 3 + kBoardSquares * kBoardSquares / 2> rects{};
  const int lightRight = kLightLeft + 10 + kSquare * kBoardSquares;  // 395
  const int squaresRight = kSquaresLeft + kSquare * kBoardSquares;   // 390
  rects[0] = {0, 0, kBackgroundSize, kBackgroundSize, kTable, kTable};
  rects[1] = {kLightLeft, kLightLeft, lightRight, lightRight, kTable, kLight};
  rects[2] = {kSquaresLeft, kSquaresLeft, squaresRight, squaresRight, kDark, kLight};
  std::size_t n = 3;
  for (int i = 0; i < kBoardSquares / 2; ++i) {
    for (int j = 0; j < kBoardSquares / 2; ++j) {
      const int left = kSquaresLeft + 2 * kSquare * j;
      const int top = kSquaresLeft + 2 * kSquare * i;
      rects[n++] = {left, top, left + kSquare, top + kSquare, kDark, kDark};
      rects[n++] = {left + kSquare, top + kSquare, left + 2 * kSquare, top + 2 * kSquare, kDark, kDark};
    }
  }
  return rects;
}

// The name bands: side 0's name on rows 0..44, side 1's from row 415 down.
inline constexpr int kTopBandBottom = 45;
inline constexpr int kBottomBandTop = 415;
// Where a name's top-left corner is written, and its type size in points (bold).
inline constexpr int kNameLeft = 70;
inline constexpr int kTopNameY = 35;
inline constexpr int kNamePoints = 10;
// The pixels whose colours the names take: the background behind the text, the text itself.
inline constexpr int kNameBackgroundPixel = 1;  // (1, 1), on the table
inline constexpr int kNameColorPixel = 68;      // (68, 68), inside the light margin
