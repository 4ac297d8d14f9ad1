// The controls of the game's window as the game sees them: plain state with the
// few behaviours the game relies on. The Qt front end mirrors them on real widgets
// and feeds the user's changes back; the game itself never needs a visible window.
// Every value the front end shows tells it when it changes, so the front end
// never has to look for changes. What it shows only as it stands at the start
// (the captions of the check boxes and the group box, the shortcuts) is plain,
// and so is what it does not show (whether the pictures and the bar are visible).
#pragma once

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolkit/canvas.h"
#include "toolkit/color.h"

// The date and the time of day as text, in the system's formats, for the messages.
std::string shortDateText();  // today's date, short format
std::string timeOfDayText();  // the time of day, long format

// A value of a control that the front end shows: it reads and is written like
// the plain value, and a write that changes it tells every watcher at once.
template <typename T>
class Observed {
 public:
  Observed(T value) : value_(std::move(value)) {}  // implicit: a control is built from its plain value
  // A copy is a value of its own, watched by nobody yet.
  Observed(const Observed& other) : value_(other.value_) {}
  Observed& operator=(const Observed& other) { return *this = other.value_; }
  Observed& operator=(T value) {
    if (value == value_) return *this;
    value_ = std::move(value);
    for (const auto& watcher : watchers_) watcher();
    return *this;
  }
  operator const T&() const { return value_; }
  const T& value() const { return value_; }

  // Calls `watcher` after every change, for as long as the value lives.
  void watch(std::function<void()> watcher) { watchers_.push_back(std::move(watcher)); }

  // Comparisons and joined texts as with the plain value, which the standard's
  // templates would not find through the conversion.
  friend bool operator==(const Observed& a, const T& b) { return a.value_ == b; }
  friend std::ostream& operator<<(std::ostream& out, const Observed& v) { return out << v.value_; }
  friend T operator+(const Observed& a, const T& b) requires std::is_same_v<T, std::string> { return a.value_ + b; }
  friend T operator+(const T& a, const Observed& b) requires std::is_same_v<T, std::string> { return a + b.value_; }

 private:
  T value_;
  std::vector<std::function<void()>> watchers_;
};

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
  void watchPosition(std::function<void()> watcher) { position_.watch(std::move(watcher)); }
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
  Observed<int> position_ = 0;
};

// A track bar; setting the position clamps it to the range and reports a change,
// to the watchers first and then to the game's change handler.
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
  void watchPosition(std::function<void()> watcher) { position_.watch(std::move(watcher)); }
  int min() const { return min_; }
  int max() const { return max_; }
  std::function<void()> onChange;

 private:
  int min_;
  int max_;
  Observed<int> position_;
};

class TCheckBox {
 public:
  explicit TCheckBox(std::string caption, bool checked = false) : caption(std::move(caption)), checked(checked) {}
  std::string caption;
  Observed<bool> checked;
  Observed<TColor> color = clBtnFace;
};

class TEdit {
 public:
  explicit TEdit(std::string text) : text(std::move(text)) {}
  Observed<std::string> text;
};

class TPanel {
 public:
  TPanel(std::string caption, TColor color) : caption(std::move(caption)), color(color) {}
  Observed<std::string> caption;
  Observed<TColor> color;
};

class TGroupBox {
 public:
  explicit TGroupBox(std::string caption) : caption(std::move(caption)) {}
  std::string caption;
  Observed<bool> visible = false;
};

class TMenuItem {
 public:
  explicit TMenuItem(std::string caption) : caption(std::move(caption)) {}
  Observed<std::string> caption;
  Observed<bool> checked = false;
  Observed<bool> enabled = true;
  bool isDefault = false;
  int shortCut = 0;  // key code with modifier bits: Ctrl+P is 16464
};
