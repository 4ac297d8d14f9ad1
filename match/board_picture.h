// The board picture's layout, for every front end that shows it: how its
// background is painted from the three board colours, where the two name
// bands lie and where the names are written, and the turn panel and the
// strength bar beside it. Pixels of the 461 x 461 picture.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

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

// The hint: an arrow from the release point through the disk to shoot, drawn
// over the board picture and never into it, in picture pixels (fractions kept:
// it is drawn smooth at any scale).
inline constexpr double kHintBeyond = 28.0;    // how far the arrow runs on past the disk's centre
inline constexpr double kHintHead = 10.0;      // the head's length and width
inline constexpr double kHintDotRadius = 3.0;  // the dot on the release point
// A dark rim under a white arrow shows on any colours of the board: each is
// drawn whole, the rim first, in a line of its width (round caps and joins).
struct HintStroke {
  std::uint32_t color;  // 0x00BBGGRR
  double width;
};
inline constexpr std::array<HintStroke, 2> kHintStrokes{{{0x000000, 5.0}, {0xFFFFFF, 2.0}}};

struct PicturePoint {
  double x, y;
};
struct HintArrow {
  PicturePoint release;              // the middle of the release pixel: the dot
  PicturePoint shaftEnd;             // the shaft runs from the dot to here
  std::array<PicturePoint, 3> head;  // the tip, then the head's two back corners
};

// The arrow for a shot released at pixel (releaseX, releaseY) through a disk
// drawn at (centreX, centreY); nothing when the two are less than a pixel apart.
inline std::optional<HintArrow> hintArrow(int releaseX, int releaseY, double centreX, double centreY) {
  const PicturePoint release{releaseX + 0.5, releaseY + 0.5};
  const double length = std::hypot(centreX - release.x, centreY - release.y);
  if (length < 1.0) return std::nullopt;
  const double ux = (centreX - release.x) / length;
  const double uy = (centreY - release.y) / length;
  const PicturePoint tip{centreX + ux * kHintBeyond, centreY + uy * kHintBeyond};
  const PicturePoint back{tip.x - ux * kHintHead, tip.y - uy * kHintHead};
  const double nx = -uy * kHintHead / 2, ny = ux * kHintHead / 2;
  return HintArrow{release, back, {tip, {back.x + nx, back.y + ny}, {back.x - nx, back.y - ny}}};
}
