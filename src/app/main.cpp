// vantrel: the desktop photo viewer, RAW developer and editor.
#include <QApplication>

#include "app/shell/main_window.h"
#include "core/version.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromLatin1(vantrel::kApplicationTitle));
  QApplication::setOrganizationName(QString::fromLatin1(vantrel::kApplicationTitle));
  QApplication::setApplicationVersion(QString::fromLatin1(vantrel::kVersion));
  vantrel::app::MainWindow window;
  window.show();
  return QApplication::exec();
}
