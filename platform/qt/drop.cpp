// Files dropped from the desktop (a file manager offers text/uri-list): a window
// that accepts drops is sent WM_DROPFILE with the host path of the first item.
// Anything that is not a local file is refused while it is still being dragged.
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include "platform/qt/window_record.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace {

using namespace platform;

// The first item, when it is a local file; an empty string refuses the drop.
QString FirstLocalFile(const QMimeData* data) {
  if (!data || !data->hasUrls() || data->urls().isEmpty()) return QString();
  const QUrl& first = data->urls().first();
  return first.isLocalFile() ? first.toLocalFile() : QString();
}

class DropFilter : public QObject {
 public:
  DropFilter(HWND hwnd, QObject* parent) : QObject(parent), hwnd_(hwnd) {
    setObjectName(NAME);
  }
  // Found again by name: without a meta-object of its own, a search by type would
  // match every child.
  static constexpr const char* NAME = "scanlet-drop-filter";

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (FirstLocalFile(drag->mimeData()).isEmpty())
          drag->ignore();
        else
          drag->acceptProposedAction();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QString path = FirstLocalFile(drop->mimeData());
        if (path.isEmpty() || !IsLive(hwnd_)) {
          drop->ignore();
          return true;
        }
        drop->acceptProposedAction();
        QByteArray host = path.toLocal8Bit();
        WinSendMsg(hwnd_, WM_DROPFILE, MPFROMP(host.constData()), 0);
        return true;
      }
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  HWND hwnd_;
};

QWidget* DropTarget(HWND hwnd) {
  WindowRecord* w = Resolve(hwnd);
  return w && w->widget ? w->widget->window() : nullptr;
}

}  // namespace

BOOL WinAcceptDrops(HWND hwnd, BOOL accept) {
  QWidget* top = DropTarget(hwnd);
  if (!top) return FALSE;
  for (QObject* old : top->findChildren<QObject*>(DropFilter::NAME, Qt::FindDirectChildrenOnly)) {
    top->removeEventFilter(old);
    delete old;
  }
  top->setAcceptDrops(accept);
  if (accept) top->installEventFilter(new DropFilter(hwnd, top));
  return TRUE;
}

BOOL PlatformDropUriList(HWND hwnd, const std::string& uriList) {
  QWidget* top = DropTarget(hwnd);
  if (!top) return FALSE;
  QMimeData data;
  data.setData("text/uri-list", QByteArray::fromStdString(uriList));
  QPoint centre = top->rect().center();
  QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(top, &enter);
  if (!enter.isAccepted()) return FALSE;
  QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(top, &drop);
  return drop.isAccepted() ? TRUE : FALSE;
}
