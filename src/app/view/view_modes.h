#pragma once
// How the window shows the photo: full screen (every panel, the toolbar and the menu bar hidden,
// the full-screen background), the zoom (the toolbar's zoom box, "Zoom to Fit", the zoom filter)
// and "Always on Top". The window composes it; the stored forms of these modes stay in the
// window's settings.
#include <QColor>
#include <QList>
#include <QObject>
#include <QRect>

class QLineEdit;
class QMainWindow;
class QWidget;

namespace vantrel::app {

class ImageView;

class ViewModes : public QObject {
  Q_OBJECT
 public:
  ViewModes(QMainWindow* window, ImageView* view);

  // The parts of the window full screen hides (the menu bar is hidden too).
  void SetChrome(QList<QWidget*> parts) { chrome_ = std::move(parts); }
  void SetBackgrounds(const QColor& normal, const QColor& fullScreen);
  QColor NormalBackground() const { return fBackgroundColor_Normal_; }
  QColor FullScreenBackground() const { return fBackgroundColor_FullScreen_; }

  bool FullScreen() const { return fullScreen_; }
  void SetFullScreen(bool enable);
  // The window's normal rectangle and whether it is maximized, also while in full screen: what
  // the settings keep.
  bool StoredMaximized() const;
  QRect StoredRect() const;

  bool StayOnTop() const { return fStayOnTop_; }
  void SetStayOnTop(bool on);
  // The stored choice at start: the window keeps the rectangle it was given.
  void RestoreStayOnTop(bool on);

  int ZoomFilter() const { return fZoomFilter_; }
  void SetZoomFilter(int index);
  // The toolbar's zoom box ("100%"), made once; ENTER applies it.
  QLineEdit* MakeZoomBox(QWidget* parent);
  QLineEdit* ZoomBox() const { return zoomBox_; }
  bool ApplyZoomBoxText();
  void ZoomToFit();

 signals:
  void fullScreenLeft();
  void stayOnTopChanged(bool on);
  void zoomFilterChanged(int index);
  void zoomed();

 private:
  QMainWindow* window_;
  ImageView* view_;
  QList<QWidget*> chrome_;
  QColor fBackgroundColor_Normal_;
  QColor fBackgroundColor_FullScreen_;
  bool fullScreen_ = false;
  bool wasMaximized_ = false;
  QRect normalRect_;
  bool fStayOnTop_ = false;
  int fZoomFilter_ = 9;
  QLineEdit* zoomBox_ = nullptr;
};

}  // namespace vantrel::app
