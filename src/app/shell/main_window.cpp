#include "app/shell/main_window.h"

#include <QLabel>

#include "core/version.h"

namespace vantrel::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("%1 %2").arg(kApplicationTitle, kVersion));
  setObjectName(QStringLiteral("MainForm"));
  resize(1280, 800);
}

}  // namespace vantrel::app
