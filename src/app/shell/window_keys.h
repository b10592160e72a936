#pragma once
// The keys the main window answers wherever the focus is in it, read before the focused control:
// Space marks the selected photos (the control still gets it), Right/Left/Home/End step through
// the photos (photo_keys.h says where they stay with the control), ENTER and ESC end a crop
// selection, ESC (on its release) leaves full screen, and backslash shows the photo without its
// edits while it is held. The window says what each does; this object only reads the keys.
#include <QObject>
#include <functional>

#include "app/shell/photo_keys.h"

class QWidget;

namespace vantrel::app {

class WindowKeys : public QObject {
  Q_OBJECT
 public:
  struct Answers {
    std::function<void()> toggleMark;
    std::function<void(PhotoStep)> step;
    std::function<bool()> selecting;    // a selection is drawn in the view
    std::function<bool()> cropWaiting;  // crop mode waits for the photo's development
    std::function<void()> applySelection;
    std::function<void()> cancelSelection;
    std::function<bool()> fullScreen;
    std::function<void()> leaveFullScreen;
    std::function<void(bool shown)> showOriginal;
    QWidget* zoomBox = nullptr;  // ENTER there belongs to the box
  };
  // Listens to the whole application for the keys of `window`.
  WindowKeys(QWidget* window, Answers answers);
  ~WindowKeys() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  Answers answers_;
  bool spaceDown_ = false;
};

// The menu bar's empty part moves the window (a press) and maximizes or restores it (a double
// click), as a title bar does.
class MenuBarMover : public QObject {
  Q_OBJECT
 public:
  explicit MenuBarMover(QWidget* window, QWidget* menuBar);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
};

}  // namespace vantrel::app
