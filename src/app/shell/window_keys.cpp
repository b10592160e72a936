#include "app/shell/window_keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWindow>

namespace vantrel::app {

WindowKeys::WindowKeys(QWidget* window, Answers answers)
    : QObject(window), window_(window), answers_(std::move(answers)) {
  qApp->installEventFilter(this);
}

WindowKeys::~WindowKeys() { qApp->removeEventFilter(this); }

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  // The menu bar's own keys (its Alt navigation) stay its own.
  if (qobject_cast<QMenuBar*>(watched)) return false;
  auto* ke = static_cast<QKeyEvent*>(event);
  if (type == QEvent::KeyRelease && ke->key() == Qt::Key_Space && !ke->isAutoRepeat()) spaceDown_ = false;
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != window_) return false;
  // A key the focused control ignores travels on to its parents; act on its first stop only.
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus->window() == window_ && widget != focus) return false;
  if (type == QEvent::KeyPress && ke->key() == Qt::Key_Space && !ke->isAutoRepeat() &&
      ke->modifiers() == Qt::NoModifier) {
    // The window sees Space first; the focused control still gets it. The same press can reach
    // the filter twice (an item view passes it on); act once per press, until its release.
    if (spaceDown_) return false;
    spaceDown_ = true;
    answers_.toggleMark();
    return false;
  }
  const bool selecting = answers_.selecting();
  if (type == QEvent::KeyPress && !selecting) {
    // Right/Left/Home/End step through the photos from anywhere (full screen too), except in
    // the controls that edit or navigate with them; a crop frame being drawn keeps them too.
    const PhotoStep step = PhotoStepForKey(*ke, focus);
    if (step != PhotoStep::None) {
      answers_.step(step);
      return true;
    }
  }
  if (type == QEvent::KeyPress && selecting && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) &&
      widget != answers_.zoomBox) {
    answers_.applySelection();
    return true;
  }
  if (type == QEvent::KeyPress && ke->key() == Qt::Key_Escape && (selecting || answers_.cropWaiting())) {
    answers_.cancelSelection();
    return true;
  }
  if (type == QEvent::KeyRelease && ke->key() == Qt::Key_Escape && answers_.fullScreen() && !ke->isAutoRepeat()) {
    answers_.leaveFullScreen();
    return true;
  }
  // Before/after: the photo without its edits while backslash is held (not while typing).
  if (ke->key() == Qt::Key_Backslash && !qobject_cast<QLineEdit*>(widget)) {
    if (!ke->isAutoRepeat()) answers_.showOriginal(type == QEvent::KeyPress);
    return true;
  }
  return false;
}

MenuBarMover::MenuBarMover(QWidget* window, QWidget* menuBar) : QObject(menuBar), window_(window) {
  menuBar->installEventFilter(this);
}

bool MenuBarMover::eventFilter(QObject* watched, QEvent* event) {
  auto* bar = qobject_cast<QMenuBar*>(watched);
  if (!bar) return false;
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonDblClick) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (!bar->actionAt(me->position().toPoint()) && !window_->isMinimized()) {
      if (window_->isMaximized()) window_->showNormal(); else window_->showMaximized();
      return true;
    }
  } else if (type == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::LeftButton && !bar->actionAt(me->position().toPoint()) && window_->windowHandle()) {
      window_->windowHandle()->startSystemMove();
      return true;
    }
  }
  return false;
}

}  // namespace vantrel::app
