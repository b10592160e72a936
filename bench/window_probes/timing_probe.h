#pragma once
// With VANTREL_TIMING set, the window reports on standard error how long the start, each photo
// opening, each click on a thumbnail (VANTREL_TIMING_SELECT) and the first thumbnails of a folder
// took ("timing NAME MS DETAIL"), measured from the start, the click or the choice of the folder.
// The speed scripts under bench/ read these lines. The probe only listens to what the window
// emits anyway (a photo opening, a painted view, a folder chosen, a thumbnail made, a RAW photo
// developed, a preview made) and acts as a user would: a click on a thumbnail, a drag of a
// slider, a number typed into a box.
#include <QObject>
#include <QString>

class QSlider;

namespace vantrel::app {

class EditSession;
class MainWindow;
class ImageView;
class ThumbnailModel;
class ThumbnailStrip;

class TimingProbe : public QObject {
  Q_OBJECT
 public:
  TimingProbe(MainWindow& window, qint64 startedMsSinceEpoch);
  // VANTREL_TIMING_DRAG=N: 2.5 s after the start, the Exposure slider `slider` is dragged from
  // one end to the other in N moves 16 ms apart (a mouse at 60 Hz). Reported: previews per
  // second during the drag, the time from the last move to the painted frame that shows it,
  // the largest number of previews running at once, and whether the last value is the one shown.
  void EnableDragProbe(QSlider* slider);

  // One line "timing WHAT MS DETAIL" on standard error.
  static void Report(const char* what, qint64 ms, const QString& detail = {});

 private:
  // A photo starts opening; the next painted preview of it is reported.
  void PhotoOpening(const QString& path);
  // The developed RAW photo replaced its preview: "open-to-developed" from the opening, or
  // "raw-option-to-developed" from the timed option change. After the first development, when
  // VANTREL_TIMING_RAW_OPTION asks for it, "1.5" is typed into the RAW panel's "Bright:" box.
  void RawDeveloped();
  void TypeBrightness();
  // A folder was chosen; its first and eighth thumbnails are reported.
  void FolderChosen();
  void Painted();
  void ClickNextThumbnail();
  void DragStep();
  void DragSettled();

  MainWindow& window_;
  ImageView* view_;
  ThumbnailModel* thumbs_;
  ThumbnailStrip* strip_;
  qint64 start_ = 0;
  qint64 openStart_ = 0;
  QString opening_;  // the photo opened last: the view may paint it before the session names it
  qint64 developStart_ = 0;
  qint64 optionStart_ = 0;
  bool optionTimed_ = false;
  qint64 folderStart_ = 0;
  qint64 selectStart_ = 0;
  QString selectTarget_;
  bool firstPaintReported_ = false;
  int thumbsReported_ = 0;
  // The drag.
  EditSession* session_ = nullptr;
  QSlider* slider_ = nullptr;
  int dragMoves_ = 0;
  int dragDone_ = 0;
  qint64 dragFirst_ = 0;
  qint64 dragLast_ = 0;
  int refreshes_ = 0;
  int running_ = 0;
  int maxRunning_ = 0;
  bool awaitingPaint_ = false;
  qint64 lastFrame_ = 0;
  qint64 lastRefresh_ = 0;
};

}  // namespace vantrel::app
