// The options panel on screen: real widgets mirroring the option controls of the
// form; the user's changes go to the form's controls and handlers.
#pragma once

#include <QGroupBox>
#include <functional>
#include <map>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;
class TCheckBox;
class TEdit;
class TForm1;
class TPanel;
class TTrackBar;

class OptionsView : public QGroupBox {
 public:
  OptionsView(TForm1& form, QWidget* parent);

  // Brings every widget of the panel in line with the form's controls.
  void syncFromForm();
  // Called after the form has handled a change made in the panel.
  std::function<void()> afterEvent;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void addLabel(const char* name, const char* caption, const QRect& place);
  void addTrackBar(const char* name, TTrackBar& bar, const QRect& place);
  void addCheckBox(const char* name, TCheckBox& box, const QRect& place, int fontPixels);
  void addEdit(const char* name, TEdit& edit, const QRect& place);
  void addColorPanel(const char* name, TPanel& panel, const QRect& place);
  void handled() const;

  TForm1& form_;
  std::vector<std::pair<TTrackBar*, QSlider*>> trackBars_;
  std::vector<std::pair<TCheckBox*, QCheckBox*>> checkBoxes_;
  std::vector<std::pair<TEdit*, QLineEdit*>> edits_;
  std::vector<std::pair<TPanel*, QLabel*>> colorPanels_;
  // What the form does when the keyboard focus leaves a widget.
  std::map<QObject*, std::function<void()>> onExit_;
};
