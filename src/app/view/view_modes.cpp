/*
 * Switches how the window shows the photo and passes each choice on to the image view. Entering
 * full screen first saves the window's normal rectangle and maximized state, then hides the chrome
 * and the menu bar. While in full screen, StoredRect and StoredMaximized report that saved state
 * rather than the screen-filling geometry. Leaving full screen restores the saved state. The zoom
 * box is made once, follows the view through its zoomChanged signal, and sets the view's zoom when
 * ENTER is pressed. Entering or leaving full screen refits the photo.
 */
#include "app/view/view_modes.h"

#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>

#include "app/view/image_view.h"
#include "core/shell/view_rules.h"

namespace vantrel::app {

ViewModes::ViewModes(QMainWindow* window, ImageView* view) : QObject(window), window_(window), view_(view) {
  connect(view_, &ImageView::zoomChanged, this, [this](double z) {
    // Before MakeZoomBox has run there is no box, so zoom changes are simply not shown anywhere.
    if (zoomBox_) zoomBox_->setText(QString::fromStdString(FormatZoomBoxText(z)));
  });
}

void ViewModes::SetBackgrounds(const QColor& normal, const QColor& fullScreen) {
  fBackgroundColor_Normal_ = normal;
  fBackgroundColor_FullScreen_ = fullScreen;
  // The view takes the colour of whichever mode is current, so new colours show at once without a
  // mode switch.
  view_->SetBackgroundColor(fullScreen_ ? fBackgroundColor_FullScreen_ : fBackgroundColor_Normal_);
}

void ViewModes::SetFullScreen(bool enable) {
  if (enable == fullScreen_) return;
  if (enable) {
    // Both values are captured before showFullScreen replaces the geometry; for a maximized
    // window, normalGeometry gives the rectangle it would restore to, not the one filling the
    // screen.
    wasMaximized_ = window_->isMaximized();
    normalRect_ = wasMaximized_ ? window_->normalGeometry() : window_->geometry();
    for (QWidget* w : chrome_) w->hide();
    window_->menuBar()->hide();
    // Zero margins let the view reach every edge of the screen.
    window_->centralWidget()->layout()->setContentsMargins(0, 0, 0, 0);
    fullScreen_ = true;
    view_->SetBackgroundColor(fBackgroundColor_FullScreen_);
    window_->showFullScreen();
  } else {
    for (QWidget* w : chrome_) w->show();
    window_->menuBar()->show();
    window_->centralWidget()->layout()->setContentsMargins(0, 7, 0, 0);  // the spacer under the title
    fullScreen_ = false;
    view_->SetBackgroundColor(fBackgroundColor_Normal_);
    // A window that was maximized goes back to maximized; otherwise the saved rectangle is set
    // after showNormal, so the window returns to where it stood before full screen.
    if (wasMaximized_) {
      window_->showMaximized();
    } else {
      window_->showNormal();
      window_->setGeometry(normalRect_);
    }
    emit fullScreenLeft();
  }
  // The view's area has changed in either direction, so the photo is fitted to it again.
  view_->Fit();
}

// In full screen the window itself is not maximized, so the state saved on entry stands in for it.
bool ViewModes::StoredMaximized() const { return window_->isMaximized() || (fullScreen_ && wasMaximized_); }

QRect ViewModes::StoredRect() const {
  // The live geometry in full screen is the whole screen, so the rectangle saved on entry is
  // returned instead.
  if (fullScreen_) return normalRect_;
  return StoredMaximized() ? window_->normalGeometry() : window_->geometry();
}

void ViewModes::SetStayOnTop(bool on) {
  fStayOnTop_ = on;
  emit stayOnTopChanged(on);
  // Visibility is read before the flag changes, so only a window that was showing is shown again.
  const bool visible = window_->isVisible();
  window_->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) window_->show();  // changing window flags hides the window
}

void ViewModes::RestoreStayOnTop(bool on) {
  fStayOnTop_ = on;
  emit stayOnTopChanged(on);
  // Off is the starting state of the flag, so nothing needs changing and the window keeps its
  // placement.
  if (!on) return;
  // Changing the window's flags makes Qt place it anew; keep the stored rectangle.
  const QRect placed = window_->geometry();
  window_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  window_->setGeometry(placed);
}

void ViewModes::SetZoomFilter(int index) {
  // The index is kept here for the settings as well as handed to the view, which draws with it.
  fZoomFilter_ = index;
  view_->SetZoomFilter(index);
  emit zoomFilterChanged(index);
}

QLineEdit* ViewModes::MakeZoomBox(QWidget* parent) {
  // Later calls return the first box and ignore their parent.
  if (zoomBox_) return zoomBox_;
  zoomBox_ = new QLineEdit(QStringLiteral("100%"), parent);
  zoomBox_->setObjectName(QStringLiteral("EdZoomPrepare"));
  zoomBox_->setFixedWidth(64);
  zoomBox_->setAlignment(Qt::AlignCenter);
  zoomBox_->setStyleSheet(QStringLiteral("QLineEdit { background: #363636; color: #F3F3F3; border: none; padding: 3px; }"));
  connect(zoomBox_, &QLineEdit::returnPressed, this, [this] { ApplyZoomBoxText(); });
  return zoomBox_;
}

bool ViewModes::ApplyZoomBoxText() {
  const std::optional<int> value = ParseZoomBoxText(zoomBox_->text().toStdString());
  // Text that does not parse leaves the zoom and the box as they are and reports false.
  if (!value) return false;
  view_->SetZoom(*value);
  // The box is rewritten from the parsed number as NUMBER%, so it shows the standard form of
  // whatever was typed.
  zoomBox_->setText(QStringLiteral("%1%").arg(*value));
  // Focus goes back to the view, so later keys act on the photo and not on the box.
  view_->setFocus();
  return true;
}

void ViewModes::ZoomToFit() {
  view_->Fit();
  emit zoomed();
}

}  // namespace vantrel::app
