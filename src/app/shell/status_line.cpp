/*
 * Lays out a fixed-height row: a stretching description label, the marked count, and a progress
 * bar and cancel button that stay hidden until a task begins. A click on the cancel button is
 * passed on as cancelRequested; RequestCancel reaches the same signal by clicking the button.
 */
#include "app/shell/status_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "app/i18n/translated_message.h"

namespace vantrel::app {

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StatusLine"));
  setFixedHeight(25);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 0, 4, 0);
  info_ = new QLabel;
  info_->setObjectName(QStringLiteral("lblImageInfo"));
  marked_ = new QLabel;
  marked_->setObjectName(QStringLiteral("lblMarked"));
  progress_ = new QProgressBar;
  progress_->setFixedWidth(200);
  progress_->setMaximumHeight(16);
  progress_->hide();
  cancel_ = new QPushButton(QStringLiteral("Cancel"));
  cancel_->hide();
  // Stretch factor 1 gives the description all the width the other three widgets leave free.
  row->addWidget(info_, 1);
  row->addWidget(marked_);
  row->addWidget(progress_);
  row->addWidget(cancel_);
  connect(cancel_, &QPushButton::clicked, this, &StatusLine::cancelRequested);
}

void StatusLine::ShowText(const QString& text) { info_->setText(text); }
QString StatusLine::Text() const { return info_->text(); }

void StatusLine::ShowMarked(int marked, int total) {
  // The translated text has two %s places, filled in order. For example, 3 of 40 gives "Marked: 3
  // from 40"; a translation missing a place just shows fewer numbers.
  QString text = Tr("Marked: %s from %s");
  const int first = text.indexOf(QStringLiteral("%s"));
  if (first >= 0) text.replace(first, 2, QString::number(marked));
  const int second = text.indexOf(QStringLiteral("%s"));
  if (second >= 0) text.replace(second, 2, QString::number(total));
  marked_->setText(text);
}

void StatusLine::ClearMarked() { marked_->clear(); }
QString StatusLine::MarkedText() const { return marked_->text(); }

void StatusLine::BeginProgress(int steps) {
  cancel_->setEnabled(true);
  cancel_->show();
  // Repainted at once so the button appears even while the thread stays busy before it returns to
  // the event loop.
  cancel_->repaint();
  progress_->setMaximum(steps);
  progress_->setValue(0);
  progress_->show();
}

void StatusLine::SetProgress(int done) {
  progress_->setValue(done);
  progress_->repaint();
}

void StatusLine::CompleteProgress() { progress_->setValue(progress_->maximum()); }
int StatusLine::Progress() const { return progress_->value(); }
bool StatusLine::ProgressShown() const { return !progress_->isHidden(); }

void StatusLine::WithdrawCancel() {
  cancel_->setEnabled(false);
  cancel_->hide();
}

void StatusLine::EndProgress() {
  progress_->setValue(0);
  progress_->hide();
}

bool StatusLine::CancelOffered() const { return !cancel_->isHidden() && cancel_->isEnabled(); }
bool StatusLine::CancelEnabled() const { return cancel_->isEnabled(); }

void StatusLine::RequestCancel() {
  // A hidden button ignores the request; a shown but disabled button is clicked, but Qt emits no
  // clicked signal from a disabled button.
  if (!cancel_->isHidden()) cancel_->click();
}

// Only the button's caption is translated here; the marked count is translated each time
// ShowMarked runs.
void StatusLine::Translate() { cancel_->setText(Tr("Cancel")); }

}  // namespace vantrel::app
