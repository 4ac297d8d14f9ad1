#include "window/options_view.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStyleOptionSlider>
#include <algorithm>

#include "form/Unit1.h"
#include "window/widget_helpers.h"

namespace {

// A panel that shows its colour and its caption and answers a double click.
class ColorPanel : public QLabel {
 public:
  using QLabel::QLabel;
  // Empty until addColorPanel fills it, hence the test before the call: calling an empty
  // std::function throws.
  std::function<void()> onDoubleClick;

 protected:
  // Only the primary button's double click picks a colour.
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && onDoubleClick) onDoubleClick();
  }
};

// A level's track bar, its level written under its handle, over the ticks.
class LevelSlider : public QSlider {
 public:
  using QSlider::QSlider;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QSlider::paintEvent(event);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    QPainter painter(this);
    painter.setFont(pixelFont(kNumberPixels, true));
    const QString number = QString::number(value());
    const int width = painter.fontMetrics().horizontalAdvance(number) + 4;
    const QRect place(handle.center().x() - width / 2, handle.bottom() + 1, width, height() - handle.bottom() - 1);
    painter.fillRect(place, palette().window());
    painter.drawText(place, Qt::AlignCenter, number);
  }

 private:
  static constexpr int kNumberPixels = 11;
};

constexpr int kFontPixels = 13;

// Larger font for the two check boxes that stand beside the name fields.
constexpr int kCompNameFontPixels = 16;

}  // namespace

OptionsView::OptionsView(TForm1& form, QWidget* parent)
    : QGroupBox(qtext(form.GroupBox1.caption), parent), form_(form) {
  setObjectName(QStringLiteral("GroupBox1"));
  // The caption and the Close button take the panel's bold font; every other
  // control sets a regular font of its own.
  setFont(pixelFont(kFontPixels, true));
  addLabel("Label1", texts::kRandomFactor, {8, 16, 88, 16});
  addTrackBar("TBRnd1", form.TBRnd1, {8, 38, 233, 33});
  addCheckBox("CheckBox3", form.CheckBox3, {8, 72, 177, 17}, kFontPixels);
  addCheckBox("CheckBox4", form.CheckBox4, {8, 96, 177, 17}, kFontPixels);
  addLabel("Label3", texts::kSkill, {8, 136, 25, 16});
  addTrackBar("TrackBar1", form.TrackBar1, {40, 127, 125, 33}, true);
  addLevelCaption("LevelTitle1", form.LevelTitle1, {168, 127, 73, 16});
  addLevelCaption("LevelPlace1", form.LevelPlace1, {168, 143, 73, 16});
  addCheckBox("CheckBox1", form.CheckBox1, {8, 160, 121, 17}, kCompNameFontPixels);
  addEdit("Edit1", form.Edit1, {128, 160, 105, 24});
  addCheckBox("CheckBox2", form.CheckBox2, {8, 192, 121, 17}, kCompNameFontPixels);
  addEdit("Edit2", form.Edit2, {128, 192, 105, 24});
  addLabel("Label2", texts::kSkill, {8, 216, 25, 16});
  addTrackBar("TrackBar2", form.TrackBar2, {40, 216, 125, 33}, true);
  addLevelCaption("LevelTitle2", form.LevelTitle2, {168, 216, 73, 16});
  addLevelCaption("LevelPlace2", form.LevelPlace2, {168, 232, 73, 16});
  addColorPanel("Panel2", form.Panel2, {8, 256, 233, 25});
  addColorPanel("Panel3", form.Panel3, {8, 288, 233, 25});
  addColorPanel("Panel4", form.Panel4, {8, 320, 233, 25});
  addColorPanel("Panel5", form.Panel5, {8, 352, 233, 25});
  addColorPanel("Panel6", form.Panel6, {8, 384, 233, 25});

  // Beside the Close button, the one room the panel has left.
  addCheckBox("CheckBox5", form.CheckBox5, {8, 428, 150, 17}, kFontPixels);

  auto* close = new QPushButton(QString::fromLatin1(texts::kClose), this);
  close->setObjectName(QStringLiteral("BtnClose1"));
  close->setGeometry(168, 424, 75, 25);
  connect(close, &QPushButton::clicked, this, [this] { form_.BtnClose1Click(); });
  // Escape and Enter close the panel as its button does, wherever the focus is; shown only with the panel, they
  // do nothing while it is hidden.
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    auto* shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, close, &QPushButton::click);
  }
}

void OptionsView::addLabel(const char* name, const char* caption, const QRect& place) {
  auto* label = new QLabel(QString::fromLatin1(caption), this);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(pixelFont(kFontPixels, false));
  label->setGeometry(place);
}

void OptionsView::addTrackBar(const char* name, TTrackBar& bar, const QRect& place, bool level) {
  auto* slider = level ? new LevelSlider(Qt::Horizontal, this) : new QSlider(Qt::Horizontal, this);
  slider->setObjectName(QString::fromLatin1(name));
  slider->setGeometry(place);
  slider->setRange(bar.min(), bar.max());
  slider->setPageStep(1);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(1);
  slider->setValue(bar.position());
  bar.watchPosition([slider, &bar] { slider->setValue(bar.position()); });
  // The form's track bar runs its change handler; the echo of a change of the
  // form's own is the position it holds already and changes nothing.
  connect(slider, &QSlider::valueChanged, this, [&bar](int value) { bar.setPosition(value); });
  slider->installEventFilter(this);
  onExit_[slider] = [this] { form_.TrackBar1Exit(); };
}

void OptionsView::addLevelCaption(const char* name, Observed<std::string>& caption, const QRect& place) {
  auto* label = new QLabel(this);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(pixelFont(kFontPixels, false));
  label->setGeometry(place);
  mirror([label, &caption] { label->setText(qtext(caption)); }, caption);
}

void OptionsView::addCheckBox(const char* name, TCheckBox& box, const QRect& place, int fontPixels) {
  auto* check = new QCheckBox(qtext(box.caption), this);
  check->setObjectName(QString::fromLatin1(name));
  check->setFont(pixelFont(fontPixels, false));
  check->setGeometry(place);
  check->setBackgroundRole(QPalette::Window);
  // Without this the widget would not paint the Window colour that showBackground puts in its
  // palette.
  check->setAutoFillBackground(true);
  // Runs the callback at once, so the box starts in the form's state before the connection below
  // exists and nothing is written back. The widget pointer is captured by value because the local
  // variable ends with this function.
  mirror(
      [check, &box] {
        check->setChecked(box.checked);
        showBackground(*check, box.color);
      },
      box.checked, box.color);
  connect(check, &QCheckBox::toggled, this, [&box](bool on) { box.checked = on; });
}

void OptionsView::addEdit(const char* name, TEdit& edit, const QRect& place) {
  auto* line = new QLineEdit(this);
  line->setObjectName(QString::fromLatin1(name));
  line->setFont(pixelFont(kFontPixels, false));
  line->setGeometry(place);
  // Typing changes the control, whose echo is the text already shown: setting it again would move the cursor.
  mirror(
      [line, &edit] {
        const QString text = qtext(edit.text);
        if (line->text() != text) line->setText(text);
      },
      edit.text);
  // textEdited reports the user's typing but not setText, so a text set by the form is not
  // converted and sent back to it.
  connect(line, &QLineEdit::textEdited, this, [&edit](const QString& text) { edit.text = gameText(text); });
  line->installEventFilter(this);
  // Passes the control along, so one handler can serve both name fields.
  onExit_[line] = [this, &edit] { form_.Edit1Exit(edit); };
}

void OptionsView::addColorPanel(const char* name, TPanel& panel, const QRect& place) {
  auto* shown = new ColorPanel(this);
  shown->setObjectName(QString::fromLatin1(name));
  shown->setFont(pixelFont(kFontPixels, false));
  shown->setGeometry(place);
  shown->setAlignment(Qt::AlignCenter);
  shown->setFrameStyle(QFrame::Panel | QFrame::Raised);
  shown->setAutoFillBackground(true);
  mirror(
      [shown, &panel] {
        shown->setText(qtext(panel.caption));
        showBackground(*shown, panel.color);
      },
      panel.caption, panel.color);
  // The handler receives the panel that was clicked, so the colour panels can share it.
  shown->onDoubleClick = [this, &panel] { form_.Panel2DblClick(panel); };
}

// Sees the events of the sliders and text fields before they do. Tabbing from one name field to
// the next runs the first one's exit handler; switching to another window gives
// ActiveWindowFocusReason and runs nothing.
bool OptionsView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    // Switching to another window or opening a menu does not leave the control.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    const auto exit = onExit_.find(watched);
    if (exit != onExit_.end() && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      exit->second();
    }
  }
  // The event is passed on in either case, so the widget still handles its own loss of focus.
  return QGroupBox::eventFilter(watched, event);
}
