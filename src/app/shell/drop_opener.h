#pragma once
// Dropping a folder or a photo onto the window opens it, as naming it on the command line does.
// Installed as an event filter on the window (which accepts drops; the controls inside that do
// not take drops themselves pass them on to it).
#include <QObject>
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

namespace vantrel::app {

class DropOpener : public QObject {
  Q_OBJECT
 public:
  DropOpener(QWidget* window, std::function<void(const QString&)> open);

  // The first dropped local file or folder that exists; empty when there is none (text, web
  // addresses, files that went away).
  static QString PathFromMime(const QMimeData* mime);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  std::function<void(const QString&)> open_;
};

}  // namespace vantrel::app
