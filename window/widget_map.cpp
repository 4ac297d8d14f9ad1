#include "window/widget_map.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>
#include <QWidget>
#include <utility>
#include <vector>

namespace {

// The widget's rectangle in screen pixels, through the view that shows it when it
// lives in a graphics scene (the client area, drawn at the window's scale).
QRect onScreen(const QWidget& widget) {
  const QWidget* top = widget.window();
  QRectF place(widget.mapTo(top, QPoint(0, 0)), QSizeF(widget.size()));
  if (const QGraphicsProxyWidget* proxy = top->graphicsProxyWidget()) {
    const QList<QGraphicsView*> views = proxy->scene()->views();
    if (views.isEmpty()) return {};
    place = views.first()->viewportTransform().mapRect(proxy->mapRectToScene(place));
    top = views.first()->viewport();
  }
  place.translate(top->mapToGlobal(QPointF(0, 0)));
  const qreal ratio = top->devicePixelRatioF();
  return QRectF(place.topLeft() * ratio, place.size() * ratio).toRect();
}

class WidgetMap : public QObject {
 public:
  WidgetMap(QString path, std::initializer_list<QWidget*> roots, QObject* parent)
      : QObject(parent), path_(std::move(path)) {
    for (QWidget* root : roots) {
      widgets_.push_back(root);
      for (QWidget* child : root->findChildren<QWidget*>()) widgets_.push_back(child);
    }
    tracked_ = QSet<const QObject*>(widgets_.begin(), widgets_.end());
    // The whole application's events: the message boxes the game opens come and go.
    qApp->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    if (auto* box = qobject_cast<QMessageBox*>(watched)) {
      if (event->type() == QEvent::Show && !messages_.contains(box)) messages_.append(box);
      if (event->type() == QEvent::Show || event->type() == QEvent::Hide) writeSoon();
      return false;
    }
    if (!tracked_.contains(watched)) return false;
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
        writeSoon();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // Once the event at hand, and the layout it sets off, are done: one write for a burst of changes.
  void writeSoon() {
    if (writePending_) return;
    writePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          writePending_ = false;
          write();
        },
        Qt::QueuedConnection);
  }

  // Through a temporary file renamed over the map, so that a reader never meets half of one.
  void write() const {
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) return;
    QTextStream out(&file);
    for (const QWidget* widget : widgets_) {
      const QString name = widget->objectName();
      // Qt names some parts of its own widgets; only the game's names are listed.
      if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || !widget->isVisible()) continue;
      const QRect place = onScreen(*widget);
      out << name << ' ' << place.x() << ' ' << place.y() << ' ' << place.width() << ' ' << place.height() << '\n';
    }
    for (const QPointer<QMessageBox>& box : messages_) {
      if (box && box->isVisible()) out << "message: " << box->text().simplified() << '\n';
    }
    out.flush();
    file.commit();
  }

  QString path_;
  std::vector<QWidget*> widgets_;
  QSet<const QObject*> tracked_;
  QList<QPointer<QMessageBox>> messages_;  // every one shown, listed while it stands open
  bool writePending_ = false;
};

}  // namespace

void startWidgetMap(QWidget& window, std::initializer_list<QWidget*> roots) {
  const QString path = qEnvironmentVariable("DISKBATTLE_WIDGET_MAP");
  if (!path.isEmpty()) new WidgetMap(path, roots, &window);
}
