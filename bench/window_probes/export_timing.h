#pragma once
// With VANTREL_TIMING_EXPORT=FOLDER the window times one export of a whole folder, as the speed
// script bench/export_vs_peers.sh compares it with the command line: once the photo named on the
// command line is shown, every photo of the strip is marked and exported as JPEG (the remembered
// format parameters, "formatparams.dt") into FOLDER, at VANTREL_TIMING_EXPORT_SIZE=WxH pixels
// (else at their own size), the dialog answered by the probe and existing files replaced. Then
// "timing export-marked MS COUNT" goes to standard error and the window closes.
namespace vantrel::app {

class MainWindow;
class TFormFolderAndFormatSelection;
class ExportMarkedPhotos;

void EnableExportTimingProbe(MainWindow& window, TFormFolderAndFormatSelection& dialog,
                             ExportMarkedPhotos& exporter);

}  // namespace vantrel::app
