// vantrel: the desktop photo viewer, RAW developer and editor.
//   vantrel [FOLDER|FILE]   opens the folder, or the photo's folder with the photo selected
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "app/export/export_marked.h"
#include "app/export/folder_format_dialog.h"
#include "app/info/information_tools.h"
#include "app/shell/app_paths.h"
#include "app/shell/main_window.h"
#include "app/update/new_version_window.h"
#include "core/version.h"
#ifdef VANTREL_TIMING_PROBES
#include "window_probes/window_probes.h"
#endif

namespace {

// What the export needs of the window: the window composes, the export knows no window.
vantrel::app::ExportWindowParts ExportPartsOf(vantrel::app::MainWindow& window) {
  vantrel::app::ExportWindowParts parts;
  parts.window = &window;
  parts.thumbs = window.Browser().Thumbnails();
  parts.strip = window.Browser().Strip();
  parts.view = window.View();
  parts.session = &window.Session();
  parts.status = window.Status();
  parts.cache = &window.Prefetch();
  parts.appData = window.Paths().appData;
  parts.editStore = window.Paths().EditStoreFolder();
  parts.setReadAheadOrder = [&window](std::function<std::vector<int>(int)> next) {
    window.SetPrefetchOrder(std::move(next));
  };
  parts.recentFolder = [&window] { return window.RecentSaveFolder(); };
  parts.remember = [&window](const QString& folder, const QString& extension) {
    window.SetRecentSaveFolder(folder);
    window.SetRecentExtension(extension);
    window.SaveSettingsInRegistry();
  };
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  const qint64 started = QDateTime::currentMSecsSinceEpoch();
  QApplication app(argc, argv);
  using namespace vantrel::app;
  ApplyVisualStyle(app);
  QApplication::setApplicationName(QString::fromLatin1(vantrel::kApplicationTitle));
  QApplication::setOrganizationName(QString::fromLatin1(vantrel::kApplicationTitle));
  QApplication::setApplicationVersion(QString::fromLatin1(vantrel::kVersion));
  QApplication::setDesktopFileName(QStringLiteral("vantrel"));
  const QStringList args = QApplication::arguments();

  const ShellPaths paths = DefaultShellPaths();
  LoadTranslation(paths);
  if (!EnsureAppDataFolder(paths)) return 1;
  if (!StartupVersionCheck(paths)) return 0;

  MainWindow window(paths);
  // A logout or a kill ends the program as closing the window does, the open photo's edits
  // stored first.
  window.CloseOnTerminationSignals();
  AttachInformationTools(window);
  AttachUpdateCheck(window, paths);
  // The output folder and format dialog lives from start to exit and is reused by every export.
  TFormFolderAndFormatSelection exportDialog(&window);
  auto* exportMarked = new ExportMarkedPhotos(ExportPartsOf(window), exportDialog, &window);
  window.hooks().exportMarked = [exportMarked] { exportMarked->ActionExportAllToFolderExecute(); };
#ifdef VANTREL_TIMING_PROBES
  AttachWindowProbes(window, exportDialog, *exportMarked, started);
#else
  (void)started;
#endif
  if (args.size() > 1) window.SetStartPath(QFileInfo(args[1]).absoluteFilePath());
  window.show();
  return QApplication::exec();
}
