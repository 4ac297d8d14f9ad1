// Every caption of the window, measured in the font it is drawn in against the
// box the style draws it into: a caption cut off at its place fails, and so does
// one too faint on its background. ctest runs this at the scale factors 1 and 2
// (QT_SCALE_FACTOR).
#include <QCheckBox>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include "form_fixture.h"
#include "window/main_window.h"
#include "window/widget_helpers.h"

namespace {

struct Caption {
  const QWidget* owner;
  QString text;
  QFont font;
  QRectF box;  // where the style draws the text, in the control's pixels
  Qt::Alignment alignment;
};

// Where the text's ink lies when drawn into `box` with `alignment`, as QStyle::drawItemText
// lays out one line: the line's place from the font's metrics, the ink from the glyphs' outlines.
QRectF inkRect(const Caption& caption) {
  const QFontMetricsF metrics(caption.font);
  const qreal advance = metrics.horizontalAdvance(caption.text);
  qreal x = caption.box.left();
  if (caption.alignment & Qt::AlignHCenter) x += (caption.box.width() - advance) / 2;
  if (caption.alignment & Qt::AlignRight) x = caption.box.right() - advance;
  qreal top = caption.box.top();
  if (caption.alignment & Qt::AlignVCenter) top += (caption.box.height() - metrics.height()) / 2;
  QPainterPath outline;
  outline.addText(x, top + metrics.ascent(), caption.font, caption.text);
  // The pen advances past the ink of most glyphs: both must stay inside.
  const QRectF ink = outline.boundingRect();
  return ink.united(QRectF(x, ink.top(), advance, ink.height()));
}

QList<Caption> captionsOf(const QWidget& window) {
  QList<Caption> captions;
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (label->text().isEmpty()) continue;
    captions.push_back({label, label->text(), label->font(), label->contentsRect(), label->alignment()});
  }
  for (const QCheckBox* check : window.findChildren<QCheckBox*>()) {
    QStyleOptionButton option;
    option.initFrom(check);
    option.text = check->text();
    const QRect box = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
    captions.push_back({check, check->text(), check->font(), box, Qt::AlignLeft | Qt::AlignVCenter});
  }
  for (const QPushButton* button : window.findChildren<QPushButton*>()) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect box = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    captions.push_back({button, button->text(), button->font(), box, Qt::AlignCenter});
  }
  for (const QGroupBox* group : window.findChildren<QGroupBox*>()) {
    // The style sizes the title's box to the text; the frame's width is what bounds it.
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = group->alignment();
    QRect box = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    box.setLeft(0);
    box.setRight(group->width() - 1);
    captions.push_back({group, group->title(), group->font(), box, Qt::AlignLeft | Qt::AlignVCenter});
  }
  return captions;
}

// The contrast of text on its background, 1 to 21.
double contrast(const QColor& text, const QColor& background) {
  const double a = relativeLuminance(text) + 0.05;
  const double b = relativeLuminance(background) + 0.05;
  return std::max(a, b) / std::min(a, b);
}

class CaptionFitTest : public FormTest {};

TEST_F(CaptionFitTest, EveryCaptionFitsItsBoxAndContrastsWithItsBackground) {
  MainWindow window;
  // Opening the panel gives the colour panels their longest captions, with the names in them.
  window.form().Showoptions1Click();
  window.show();
  QCoreApplication::processEvents();

  // A family that is not installed silently falls back to another one.
  ASSERT_EQ(QFontInfo(window.font()).family(), window.font().family()) << "the game's font is not installed";
  const QList<Caption> captions = captionsOf(*window.clientArea());
  // Panel1, Label1..3, LevelTitle1..2, LevelPlace1..2, Panel2..6, CheckBox1..5, BtnClose1, GroupBox1.
  ASSERT_EQ(captions.size(), 20);
  for (const Caption& caption : captions) {
    EXPECT_EQ(caption.font.family(), window.font().family()) << caption.owner->objectName().toStdString();
    const QRectF ink = inkRect(caption);
    EXPECT_TRUE(caption.box.contains(ink))
        << caption.owner->objectName().toStdString() << " \"" << caption.text.toStdString() << "\" at "
        << caption.font.pixelSize() << " px needs " << ink.width() << " x " << ink.height() << " at (" << ink.left()
        << ", " << ink.top() << "), its box is " << caption.box.width() << " x " << caption.box.height() << " at ("
        << caption.box.left() << ", " << caption.box.top() << ")";
    // Small text wants a contrast of 4.5 to 1, also on the colours that panels and check boxes take.
    const QPalette& palette = caption.owner->palette();
    EXPECT_GE(contrast(palette.color(caption.owner->foregroundRole()), palette.color(caption.owner->backgroundRole())),
              4.5)
        << caption.owner->objectName().toStdString();
  }
  // Every level's name and place fits beside its track bar, at every random factor measured.
  for (const int rnd : {0, 2, 4, 8}) {
    for (int level = kLowestLevel; level <= kHighestLevel; ++level) {
      window.form().TBRnd1.setPosition(rnd);
      window.form().TrackBar1.setPosition(level);
      QCoreApplication::processEvents();
      for (const Caption& caption : captionsOf(*window.clientArea())) {
        if (!caption.owner->objectName().startsWith(QStringLiteral("Level"))) continue;
        EXPECT_TRUE(caption.box.contains(inkRect(caption)))
            << caption.owner->objectName().toStdString() << " \"" << caption.text.toStdString() << "\"";
      }
    }
  }
}

}  // namespace
