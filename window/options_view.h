// The options panel on screen: real widgets mirroring the option controls of the
// form, each shown again when its control changes; the user's changes go to the
// form's controls and handlers.
#pragma once

#include <QGroupBox>
#include <functional>
#include <map>
#include <string>

#include "toolkit/controls.h"

class TCheckBox;
class TEdit;
class TForm1;
class TPanel;
class TTrackBar;

class OptionsView : public QGroupBox {
 public:
  OptionsView(TForm1& form, QWidget* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void addLabel(const char* name, const char* caption, const QRect& place);
  // A level's track bar shows its level as a number.
  void addTrackBar(const char* name, TTrackBar& bar, const QRect& place, bool level = false);
  void addLevelCaption(const char* name, Observed<std::string>& caption, const QRect& place);
  void addCheckBox(const char* name, TCheckBox& box, const QRect& place, int fontPixels);
  void addEdit(const char* name, TEdit& edit, const QRect& place);
  void addColorPanel(const char* name, TPanel& panel, const QRect& place);

  TForm1& form_;
  // What the form does when the keyboard focus leaves a widget.
  std::map<QObject*, std::function<void()>> onExit_;
};
