// The controls of the game's window as the game sees them: plain state with the
// few behaviours the game relies on. The Qt front end mirrors them on real widgets
// and feeds the user's changes back; the game itself never needs a visible window.
#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include "toolkit/canvas.h"
#include "toolkit/color.h"

// A picture: a bitmap canvas of a fixed size.
class TImage {
 public:
  TImage(int width, int height) : Canvas(width, height) {}
  int width() const { return Canvas.width(); }
  int height() const { return Canvas.height(); }
  TCanvas Canvas;
  bool visible = true;
};

// A repeating timer; the front end runs a real timer while it is enabled.
class TTimer {
 public:
  int interval = 5;  // milliseconds
  bool enabled() const { return enabled_; }
  void setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    if (onEnabledChanged) onEnabledChanged(on);
  }
  std::function<void(bool)> onEnabledChanged;

 private:
  bool enabled_ = false;
};

// A vertical bar; positions outside its range show as its ends.
class TProgressBar {
 public:
  TProgressBar(int min, int max) : min_(min), max_(max) {}
  int position() const { return position_; }
  void setPosition(int p) { position_ = std::clamp(p, min_, max_); }
  int min() const { return min_; }
  int max() const { return max_; }
  bool visible = true;
  // Shows the bar at once, while the event thread is busy.
  void repaint() const {
    if (onRepaint) onRepaint();
  }
  std::function<void()> onRepaint;

 private:
  int min_;
  int max_;
  int position_ = 0;
};

// A track bar; setting the position clamps it to the range and reports a change.
class TTrackBar {
 public:
  TTrackBar(int min, int max, int position) : min_(min), max_(max), position_(position) {}
  int position() const { return position_; }
  void setPosition(int p) {
    p = std::clamp(p, min_, max_);
    if (p == position_) return;
    position_ = p;
    if (onChange) onChange();
  }
  int min() const { return min_; }
  int max() const { return max_; }
  std::function<void()> onChange;

 private:
  int min_;
  int max_;
  int position_;
};

class TCheckBox {
 public:
  explicit TCheckBox(std::string caption, bool checked = false) : caption(std::move(caption)), checked(checked) {}
  std::string caption;
  bool checked;
  TColor color = clBtnFace;
};

class TEdit {
 public:
  explicit TEdit(std::string text) : text(std::move(text)) {}
  std::string text;
};

class TPanel {
 public:
  TPanel(std::string caption, TColor color) : caption(std::move(caption)), color(color) {}
  std::string caption;
  TColor color;
};

class TGroupBox {
 public:
  explicit TGroupBox(std::string caption) : caption(std::move(caption)) {}
  std::string caption;
  bool visible = false;
};

class TMenuItem {
 public:
  explicit TMenuItem(std::string caption) : caption(std::move(caption)) {}
  std::string caption;
  bool checked = false;
  bool enabled = true;
  bool isDefault = false;
  int shortCut = 0;  // key code with modifier bits: Ctrl+P is 16464
};
