#pragma once
// The status line under the strip: the open photo's one-line description (or what a long task is
// doing), the count of marked photos, and while an export runs its progress bar and "Cancel".
// Others tell it what to show; none reaches its labels or buttons.
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vantrel::app {

class StatusLine : public QWidget {
  Q_OBJECT
 public:
  explicit StatusLine(QWidget* parent = nullptr);

  // The left part: the photo's description, or the state of a running task.
  void ShowText(const QString& text);
  QString Text() const;
  // "Marked: M from N", in the pack's language; ClearMarked leaves the place empty.
  void ShowMarked(int marked, int total);
  void ClearMarked();
  QString MarkedText() const;

  // A task of `steps` steps begins: the bar at 0 and the cancel button offered.
  void BeginProgress(int steps);
  void SetProgress(int done);  // drawn at once: the window's thread may be busy
  void CompleteProgress();     // the bar full
  int Progress() const;
  bool ProgressShown() const;
  // The cancel button withdrawn (the task's own work ended), then the bar emptied and hidden.
  void WithdrawCancel();
  void EndProgress();
  bool CancelOffered() const;  // shown and enabled
  bool CancelEnabled() const;
  // As a click on the offered cancel button (a termination signal asks for it too); nothing
  // when none is offered.
  void RequestCancel();

  void Translate();

 signals:
  void cancelRequested();

 private:
  QLabel* info_;
  QLabel* marked_;
  QProgressBar* progress_;
  QPushButton* cancel_;
};

}  // namespace vantrel::app
