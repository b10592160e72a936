#pragma once
// The window's timing probes, linked into vantrel only in a benchmark build
// (-DVANTREL_TIMING_PROBES=ON; bench/gui_bench_setup.sh switches it on). They attach from
// outside, to signals the window emits anyway; nothing in the program knows them.
//   VANTREL_TIMING[=MS]        start, photo opening, thumbnail and RAW development times on
//                              standard error ("timing NAME MS DETAIL"); MS: close after that long
//   VANTREL_TIMING_SELECT=N    N clicks on the next thumbnail, a second apart
//   VANTREL_TIMING_DRAG=N      the Exposure slider dragged end to end in N moves
//   VANTREL_TIMING_RAW_OPTION  one brightness change typed after the first development
//   VANTREL_TIMING_EXPORT=DIR  the whole folder exported into DIR (export_timing.h)
#include <QtGlobal>

namespace vantrel::app {

class MainWindow;
class TFormFolderAndFormatSelection;
class ExportMarkedPhotos;

// Attaches what the environment asks for; nothing when no VANTREL_TIMING* variable is set.
void AttachWindowProbes(MainWindow& window, TFormFolderAndFormatSelection& exportDialog,
                        ExportMarkedPhotos& exporter, qint64 startedMsSinceEpoch);

}  // namespace vantrel::app
