/*
 * Watches the main window as an event filter and turns a drop of an existing local file or folder
 * into a call of the open callback with its absolute path. Enter and move events are accepted only
 * while the dragged data names such a path, so other drags (text, web addresses) are refused at
 * once.
 */
#include "app/shell/drop_opener.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace vantrel::app {

DropOpener::DropOpener(QWidget* window, std::function<void(const QString&)> open)
    : QObject(window), window_(window), open_(std::move(open)) {
  // Without setAcceptDrops the window would receive no drag events for the filter to see.
  window_->setAcceptDrops(true);
  window_->installEventFilter(this);
}

QString DropOpener::PathFromMime(const QMimeData* mime) {
  if (!mime || !mime->hasUrls()) return {};
  for (const QUrl& url : mime->urls()) {
    // Only the first URL that is a local file or folder and still exists counts. Later URLs are
    // not looked at.
    if (!url.isLocalFile()) continue;
    const QFileInfo fi(url.toLocalFile());
    if (fi.exists()) return fi.absoluteFilePath();
  }
  return {};
}

bool DropOpener::eventFilter(QObject* watched, QEvent* event) {
  // Events of other objects pass through untouched.
  if (watched != window_) return false;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Qt sends the drop only after the drag-enter has been accepted, so both enter and move must
      // accept whenever a usable path is present.
      auto* e = static_cast<QDropEvent*>(event);
      if (PathFromMime(e->mimeData()).isEmpty()) return false;
      e->setDropAction(Qt::CopyAction);  // the file stays where it is
      e->accept();
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      const QString path = PathFromMime(e->mimeData());
      if (path.isEmpty()) return false;
      e->setDropAction(Qt::CopyAction);
      e->accept();
      // The callback runs only after the event is accepted, so the drag source sees a finished
      // copy even if opening fails.
      open_(path);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace vantrel::app
