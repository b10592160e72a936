// vantrel: the desktop photo viewer, RAW developer and editor.
//   vantrel [FOLDER|FILE]   opens the folder, or the photo's folder with the photo selected
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <optional>
#include <string_view>

#include "app/export/export_marked.h"
#include "app/export/folder_format_dialog.h"
#include "app/info/information_tools.h"
#include "app/shell/app_paths.h"
#include "app/shell/main_window.h"
#include "app/update/new_version_window.h"
#include "app/window_parts.h"
#include "core/version.h"
#ifdef VANTREL_TIMING_PROBES
#include "window_probes/window_probes.h"
#endif

// --version and --help are answered before anything of the desktop is touched (they need no
// display), so that they never open a window on a folder of that name. "--" ends the options, for
// a folder whose name starts with a dash.
static std::optional<int> AnswerOptions(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::string_view first = argv[1];
  if (first == "--version") {
    std::printf("vantrel %s\n", vantrel::kVersion);
    return 0;
  }
  if (first == "--help" || first == "-h") {
    std::printf(
        "Usage: vantrel [FOLDER | FILE]\n"
        "       vantrel -- FOLDER   (a folder whose name starts with a dash)\n\n"
        "Vantrel: photo viewer, camera RAW developer and non-destructive photo editor.\n"
        "FOLDER opens that folder; FILE opens its folder with that photo selected; without an\n"
        "argument the folder shown last opens.\n\n"
        "  --help     show this help\n"
        "  --version  show the version\n\n"
        "The batch converter is vantrel-cli (vantrel-cli --help).\n");
    return 0;
  }
  if (first.size() > 1 && first[0] == '-' && first != "--") {
    std::fprintf(stderr, "vantrel: unknown option \"%s\" (see vantrel --help)\n", argv[1]);
    return 2;
  }
  return std::nullopt;
}

int main(int argc, char** argv) {
  if (const std::optional<int> status = AnswerOptions(argc, argv)) return *status;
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
  AttachInformationTools(window.hooks(), window.Session(), window.View(), &window);
  AttachUpdateCheck(window.hooks(), &window, paths);
  // The output folder and format dialog lives from start to exit and is reused by every export.
  TFormFolderAndFormatSelection exportDialog(&window);
  auto* exportMarked = new ExportMarkedPhotos(vantrel::app::ExportPartsOf(window), exportDialog, &window);
  window.hooks().exportMarked = [exportMarked] { exportMarked->ActionExportAllToFolderExecute(); };
#ifdef VANTREL_TIMING_PROBES
  AttachWindowProbes(window, exportDialog, *exportMarked, started);
#else
  (void)started;
#endif
  const qsizetype pathAt = args.size() > 1 && args[1] == QStringLiteral("--") ? 2 : 1;
  if (args.size() > pathAt) window.SetStartPath(QFileInfo(args[pathAt]).absoluteFilePath());
  window.show();
  return QApplication::exec();
}
