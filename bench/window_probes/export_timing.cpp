#include "window_probes/export_timing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "app/browser/thumbnail_model.h"
#include "app/export/export_marked.h"
#include "app/export/folder_format_dialog.h"
#include "app/opening/photo_prefetch.h"
#include "app/shell/main_window.h"
#include "window_probes/timing_probe.h"

namespace vantrel::app {

void EnableExportTimingProbe(MainWindow& window, TFormFolderAndFormatSelection& dialog,
                             ExportMarkedPhotos& exporter) {
  const QString folder = qEnvironmentVariable("VANTREL_TIMING_EXPORT");
  if (folder.isEmpty()) return;
  const QStringList size =
      qEnvironmentVariable("VANTREL_TIMING_EXPORT_SIZE").split(QLatin1Char('x'));
  exporter.showDialog = [&dialog, folder, size] {
    dialog.SelectFolder(folder);
    dialog.cmbImageFormats->setCurrentIndex(0);  // JPEG
    dialog.show();
    if (size.size() == 2) {
      dialog.chSizeDontChange->setChecked(false);
      dialog.chSizeDontChangeClick();
      dialog.cmbSizeType->setCurrentIndex(0);  // pixels
      dialog.btnLink->setChecked(false);
      dialog.EdWidth->setText(size[0]);
      dialog.EdHeight->setText(size[1]);
    }
    dialog.Button2Click();
    return true;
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
    ThumbnailModel* thumbs = window.Thumbnails();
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
    for (int round = 0; round < rounds; ++round) {
      QDir out(folder);
      for (const QString& name : out.entryList(QDir::Files)) out.remove(name);
      QElapsedTimer clock;
      clock.start();
      exporter.ActionExportAllToFolderExecute();
      TimingProbe::Report("export-marked", clock.elapsed(), QString::number(thumbs->Count()));
    }
    TimingProbe::Report("photos-read-ahead", window.Prefetch().Hits(),
                        QString::number(window.Prefetch().ReadsDone()));
    window.close();
  });
  poll->start(100);
}

}  // namespace vantrel::app
