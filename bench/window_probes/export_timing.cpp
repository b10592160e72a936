#include "window_probes/export_timing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>

#include "app/browser/thumbnail_model.h"
#include "app/export/export_marked.h"
#include "app/export/folder_format_dialog.h"
#include "app/opening/photo_prefetch.h"
#include "app/shell/main_window.h"
#include "window_probes/timing_probe.h"

namespace vantrel::app {

void EnableExportTimingProbe(MainWindow& window, TFormFolderAndFormatSelection& /*dialog*/,
                             ExportMarkedPhotos& exporter) {
  const QString folder = qEnvironmentVariable("VANTREL_TIMING_EXPORT");
  if (folder.isEmpty()) return;
  const QStringList size =
      qEnvironmentVariable("VANTREL_TIMING_EXPORT_SIZE").split(QLatin1Char('x'));
  // The dialog's choice as a user would make it: JPEG, the stored parameters, the size asked.
  exporter.chooseExport = [folder, size](const ExportDialogStart& start) {
    ExportChoice choice;
    choice.folder = folder;
    choice.extension = QStringLiteral(".jpg");
    if (start.params) choice.params = *start.params;
    if (size.size() == 2) choice.size = {ExportSizeMode::Pixels, size[0].toInt(), size[1].toInt()};
    return std::optional<ExportChoice>(choice);
  };
  exporter.information = [](const QString&) {};
  exporter.warning = [](const QString& text) { TimingProbe::Report("export-warning", 0, text); };
  exporter.askOverwrite = [](const QString&) { return OverwriteAnswer::YesToAll; };
  exporter.askCameraJpeg = [](int) { return true; };

  // The export starts as a user's would: the folder shown, its thumbnails drawn (at most ten
  // seconds' wait), the first photo open.
  auto* poll = new QTimer(&window);
  auto ready = std::make_shared<QElapsedTimer>();
  QObject::connect(poll, &QTimer::timeout, &window, [&window, &exporter, poll, ready, folder] {
    ThumbnailModel* thumbs = window.Browser().Thumbnails();
    if (thumbs->Count() == 0 || !window.Session().ImageIsLoadedAndUpdated()) return;
    if (!ready->isValid()) ready->start();
    if (thumbs->DecodedCount() < thumbs->Count() && ready->elapsed() < 10000) return;
    poll->stop();
    poll->deleteLater();
    thumbs->SetAllMarked(true);
    // VANTREL_TIMING_EXPORT_ROUNDS=N: the same export N times in this process (the first with
    // fresh memory, the next ones reusing the pixel buffers), the files of a round removed
    // before the next.
    const int rounds = std::max(1, qEnvironmentVariableIntValue("VANTREL_TIMING_EXPORT_ROUNDS"));
    auto round = std::make_shared<int>(0);
    auto clock = std::make_shared<QElapsedTimer>();
    auto begin = [&exporter, folder, clock] {
      QDir out(folder);
      for (const QString& name : out.entryList(QDir::Files)) out.remove(name);
      clock->start();
      exporter.ActionExportAllToFolderExecute();
    };
    // The export runs on its own; its end is told by a signal.
    QObject::connect(&exporter, &ExportMarkedPhotos::finished, &window, [&window, thumbs, rounds, round, clock, begin] {
      TimingProbe::Report("export-marked", clock->elapsed(), QString::number(thumbs->Count()));
      if (++*round < rounds) {
        QTimer::singleShot(0, &window, begin);
        return;
      }
      TimingProbe::Report("photos-read-ahead", window.Prefetch().Hits(),
                          QString::number(window.Prefetch().ReadsDone()));
      window.close();
    });
    begin();
  });
  poll->start(100);
}

}  // namespace vantrel::app
