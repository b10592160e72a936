#include "window_probes/window_probes.h"

#include <QSlider>
#include <QTimer>

#include "app/shell/main_window.h"
#include "window_probes/export_timing.h"
#include "window_probes/timing_probe.h"

namespace vantrel::app {

void AttachWindowProbes(MainWindow& window, TFormFolderAndFormatSelection& exportDialog,
                        ExportMarkedPhotos& exporter, qint64 started) {
  if (qEnvironmentVariableIsSet("VANTREL_TIMING")) {
    auto* probe = new TimingProbe(window, started);
    // The drag measurement moves the panel's Exposure slider as a mouse would.
    probe->EnableDragProbe(window.findChild<QSlider*>(QStringLiteral("trkExposure")));
    // A number gives the measurement's length: the program closes itself after that many ms.
    const int quitAfter = qEnvironmentVariableIntValue("VANTREL_TIMING");
    if (quitAfter > 0) QTimer::singleShot(quitAfter, &window, &QWidget::close);
  }
  EnableExportTimingProbe(window, exportDialog, exporter);
}

}  // namespace vantrel::app
