// vantrel: the desktop photo viewer, RAW developer and editor.
//   vantrel [FOLDER|FILE]   opens the folder, or the photo's folder with the photo selected
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "app/shell/app_icons.h"
#include "app/shell/app_paths.h"
#include "app/shell/main_window.h"
#include "core/version.h"

namespace {

// Writes the logo as a PNG (used by the install step for the desktop icon).
int WriteIcon(const QString& path, int size) {
  return vantrel::app::AppLogo(size).save(path, "PNG") ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  using namespace vantrel::app;
  ApplyVisualStyle(app);
  QApplication::setApplicationName(QString::fromLatin1(vantrel::kApplicationTitle));
  QApplication::setApplicationDisplayName(QString::fromLatin1(vantrel::kApplicationTitle));
  QApplication::setOrganizationName(QString::fromLatin1(vantrel::kApplicationTitle));
  QApplication::setApplicationVersion(QString::fromLatin1(vantrel::kVersion));
  QApplication::setDesktopFileName(QStringLiteral("vantrel"));
  const QStringList args = QApplication::arguments();
  if (args.size() == 4 && args[1] == QStringLiteral("--write-icon")) return WriteIcon(args[2], args[3].toInt());

  const ShellPaths paths = DefaultShellPaths();
  LoadTranslation(paths);
  if (!EnsureAppDataFolder(paths)) return 1;
  // The start-up version check plugs in here; it lets the start continue until it is built.

  MainWindow window(paths);
  window.show();
  if (args.size() > 1) {
    const QString target = QFileInfo(args[1]).absoluteFilePath();
    QTimer::singleShot(0, &window, [&window, target] { window.OpenPath(target); });
  }
  return QApplication::exec();
}
