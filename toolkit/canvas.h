// A bitmap drawing surface with the pen, brush and font of the game's pictures.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <functional>
#include <memory>
#include <string>

#include "toolkit/color.h"
#include "toolkit/drawing.h"

// Rectangles are (left, top, right, bottom) and cover the pixels left..right-1, top..bottom-1.
class TCanvas final {
 public:
  TCanvas(int width, int height);

  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  const QImage& image() const { return image_; }

  void setPenColor(TColor color) { penColor_ = color; }
  void setBrushColor(TColor color) { brushColor_ = color; }
  TColor penColor() const { return penColor_; }
  TColor brushColor() const { return brushColor_; }

  // Font of text output; size in points, at the picture's 96 dots per inch.
  TColor fontColor = clBlack;
  int fontSize = 8;
  bool fontBold = false;

  // Outline one pixel wide in the pen colour inside the rectangle, filled with the brush.
  void rectangle(int left, int top, int right, int bottom);
  // Inscribed ellipse, drawn without antialiasing, so that no pixel leaves the rectangle.
  void ellipse(int left, int top, int right, int bottom);
  // Copies the rectangle of `source` onto the same rectangle of this picture.
  void copyRect(int left, int top, int right, int bottom, const TCanvas& source);
  // Text with its top-left corner at (x, y), on an opaque background in the brush colour.
  void textOut(int x, int y, const std::string& text);

  TColor pixel(int x, int y) const;
  void setPixel(int x, int y, TColor color);

  // Keeps what is drawn from now on as shapes, to paint the picture again at
  // another scale; called on a blank picture. Only a picture that is shown needs it.
  void keepDrawing();
  // What has been drawn, when it is kept.
  std::shared_ptr<const Drawing> drawing() const { return drawing_; }
  // Told of every change with the picture pixels it may have touched.
  std::function<void(const QRect&)> onChange;

  // The picture packed without loss, a few kilobytes for a board rather than the
  // 850 of its pixels, and put back from such a pack of a picture of this size.
  struct Packed {
    QByteArray pixels;
    std::shared_ptr<Drawing> drawing;  // when kept; shared, so never changed: a canvas changes a copy of its own
  };
  Packed packed() const;
  void unpack(const Packed& pack);

  // Writes the picture as a Windows bitmap file; false when it cannot be written.
  bool saveToBitmapFile(const std::string& path) const;

 private:
  void draw(Drawing::Shape shape);

  QImage image_;
  std::shared_ptr<Drawing> drawing_;
  TColor penColor_ = clBlack;
  TColor brushColor_ = clWhite;
};
