// Conversions between the game's values and Qt's, shared by the front end's widgets.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QWidget>
#include <cmath>
#include <functional>
#include <string>

#include "toolkit/controls.h"

// The game's texts are bytes in the system's 8-bit character set.
inline QString qtext(const std::string& s) {
  return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string gameText(const QString& s) { return s.toLocal8Bit().toStdString(); }

inline QColor qcolor(TColor c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }
inline TColor gameColor(const QColor& c) { return rgbColor(c.red(), c.green(), c.blue()); }

// The relative luminance of a colour on screen, 0 (black) to 1 (white), as the
// contrast of text against its background is reckoned.
inline double relativeLuminance(const QColor& c) {
  const auto linear = [](int channel) {
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

// Black or white, whichever contrasts more with `background`: at least 4.6 to 1 on any colour.
inline QColor readableTextOn(const QColor& background) {
  const double l = relativeLuminance(background);
  return (l + 0.05) / 0.05 >= 1.05 / (l + 0.05) ? QColor(Qt::black) : QColor(Qt::white);
}

// Fills the background of `widget` with `color` and writes on it in the text colour that reads best there.
inline void showBackground(QWidget& widget, TColor color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, qcolor(color));
  palette.setColor(QPalette::WindowText, readableTextOn(qcolor(color)));
  widget.setPalette(palette);
}

// Shows the values with `show` now, and again whenever one of them changes.
template <typename... T>
void mirror(const std::function<void()>& show, Observed<T>&... values) {
  (values.watch(show), ...);
  show();
}

// The family of every caption in the window (Debian's fonts-freefont-ttf): narrow enough
// that each caption fits its box at its size, and its glyphs sit centred in 17 px boxes
// even at 16 px, where the descenders of most families pass the box's bottom.
constexpr const char* kGameFontFamily = "FreeSans";

inline QFont pixelFont(int pixels, bool bold) {
  QFont f(QString::fromLatin1(kGameFontFamily));
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// A filter of the form "Bitmaps (*.bmp)|*.bmp" (description and patterns, pairs
// separated by bars, patterns by semicolons) in the form of Qt's file dialogs.
QString fileDialogFilter(const std::string& filter);
