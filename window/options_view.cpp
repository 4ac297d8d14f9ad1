#include "window/options_view.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>

#include "form/Unit1.h"
#include "window/widget_helpers.h"

namespace {

// A panel that shows its colour and its caption and answers a double click.
class ColorPanel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> onDoubleClick;

 protected:
  // Only the primary button's double click picks a colour.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
  }
};

constexpr int kFontPixels = 13;

constexpr int kCompNameFontPixels = 16;

}  // namespace

OptionsView::OptionsView(TForm1& form, QWidget* parent)
    : QGroupBox(qtext(form.GroupBox1.caption), parent), form_(form) {
  setObjectName(QStringLiteral("GroupBox1"));
  // The caption and the Close button take the panel's bold font; every other
  // control sets a regular font of its own.
  setFont(pixelFont(kFontPixels, true));
  addLabel("Label1", "Random faktor", {8, 16, 88, 16});
  addTrackBar("TBRnd1", form.TBRnd1, {8, 38, 233, 33});
  addCheckBox("CheckBox3", form.CheckBox3, {8, 72, 177, 17}, kFontPixels);
  addCheckBox("CheckBox4", form.CheckBox4, {8, 96, 177, 17}, kFontPixels);
  addLabel("Label3", "Skill", {8, 136, 25, 16});
  addTrackBar("TrackBar1", form.TrackBar1, {40, 127, 201, 33});
  addCheckBox("CheckBox1", form.CheckBox1, {8, 160, 121, 17}, kCompNameFontPixels);
  addEdit("Edit1", form.Edit1, {128, 160, 105, 24});
  addCheckBox("CheckBox2", form.CheckBox2, {8, 192, 121, 17}, kCompNameFontPixels);
  addEdit("Edit2", form.Edit2, {128, 192, 105, 24});
  addLabel("Label2", "Skill", {8, 216, 25, 16});
  addTrackBar("TrackBar2", form.TrackBar2, {40, 216, 201, 33});
  addColorPanel("Panel2", form.Panel2, {8, 256, 233, 25});
  addColorPanel("Panel3", form.Panel3, {8, 288, 233, 25});
  addColorPanel("Panel4", form.Panel4, {8, 320, 233, 25});
  addColorPanel("Panel5", form.Panel5, {8, 352, 233, 25});
  addColorPanel("Panel6", form.Panel6, {8, 384, 233, 25});

  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("BtnClose1"));
  close->setGeometry(168, 424, 75, 25);
  connect(close, &QPushButton::clicked, this, [this] {
    form_.BtnClose1Click();
    handled();
  });
}

void OptionsView::addLabel(const char* name, const char* caption, const QRect& place) {
  auto* label = new QLabel(QString::fromLatin1(caption), this);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(pixelFont(kFontPixels, false));
  label->setGeometry(place);
}

void OptionsView::addTrackBar(const char* name, TTrackBar& bar, const QRect& place) {
  auto* slider = new QSlider(Qt::Horizontal, this);
  slider->setObjectName(QString::fromLatin1(name));
  slider->setGeometry(place);
  slider->setRange(bar.min(), bar.max());
  slider->setPageStep(1);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(1);
  slider->setValue(bar.position());
  // The form's track bar runs its change handler; a value the form already holds
  // is the echo of syncFromForm and changes nothing.
  connect(slider, &QSlider::valueChanged, this, [this, &bar](int value) {
    if (value == bar.position()) return;
    bar.setPosition(value);
    handled();
  });
  slider->installEventFilter(this);
  onExit_[slider] = [this] { form_.TrackBar1Exit(); };
  trackBars_.emplace_back(&bar, slider);
}

void OptionsView::addCheckBox(const char* name, TCheckBox& box, const QRect& place, int fontPixels) {
  auto* check = new QCheckBox(qtext(box.caption), this);
  check->setObjectName(QString::fromLatin1(name));
  check->setFont(pixelFont(fontPixels, false));
  check->setGeometry(place);
  check->setBackgroundRole(QPalette::Window);
  check->setAutoFillBackground(true);
  connect(check, &QCheckBox::toggled, this, [this, &box](bool on) {
    if (on == box.checked) return;
    box.checked = on;
    handled();
  });
  checkBoxes_.emplace_back(&box, check);
}

void OptionsView::addEdit(const char* name, TEdit& edit, const QRect& place) {
  auto* line = new QLineEdit(qtext(edit.text), this);
  line->setObjectName(QString::fromLatin1(name));
  line->setFont(pixelFont(kFontPixels, false));
  line->setGeometry(place);
  connect(line, &QLineEdit::textEdited, this, [&edit](const QString& text) { edit.text = gameText(text); });
  line->installEventFilter(this);
  onExit_[line] = [this, &edit] { form_.Edit1Exit(edit); };
  edits_.emplace_back(&edit, line);
}

void OptionsView::addColorPanel(const char* name, TPanel& panel, const QRect& place) {
  auto* shown = new ColorPanel(qtext(panel.caption), this);
  shown->setObjectName(QString::fromLatin1(name));
  shown->setFont(pixelFont(kFontPixels, false));
  shown->setGeometry(place);
  shown->setAlignment(Qt::AlignCenter);
  shown->setFrameStyle(QFrame::Panel | QFrame::Raised);
  shown->setAutoFillBackground(true);
  shown->onDoubleClick = [this, &panel] {
    form_.Panel2DblClick(panel);
    handled();
  };
  colorPanels_.emplace_back(&panel, shown);
}

bool OptionsView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    // Switching to another window or opening a menu does not leave the control.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    const auto exit = onExit_.find(watched);
    if (exit != onExit_.end() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      exit->second();
      handled();
    }
  }
  return QGroupBox::eventFilter(watched, event);
}

void OptionsView::handled() const {
  if (afterEvent) afterEvent();
}

void OptionsView::syncFromForm() {
  setVisible(form_.GroupBox1.visible);
  for (auto& [bar, slider] : trackBars_) slider->setValue(bar->position());
  for (auto& [box, check] : checkBoxes_) {
    check->setChecked(box->checked);
    QPalette palette = check->palette();
    palette.setColor(QPalette::Window, qcolor(box->color));
    palette.setColor(QPalette::WindowText, readableTextOn(qcolor(box->color)));
    check->setPalette(palette);
  }
  for (auto& [edit, line] : edits_) {
    const QString text = qtext(edit->text);
    if (line->text() != text) line->setText(text);
  }
  for (auto& [panel, shown] : colorPanels_) {
    shown->setText(qtext(panel->caption));
    QPalette palette = shown->palette();
    const QColor background = qcolor(panel->color);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, readableTextOn(background));
    shown->setPalette(palette);
  }
}
