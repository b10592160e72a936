#pragma once
// The new-version window: the offer found by the check, "Update Now" with its download and the
// second button "Skip" (optional update), "Exit" (mandatory) or, while downloading, "Abort".
// Created for each check that finds an update; its outcome tells the start-up whether to go on.
#include <QDialog>

#include "app/update/update_client.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vantrel::app {

struct WindowHooks;
struct ShellPaths;

class NewVersionWindow : public QDialog {
  Q_OBJECT
 public:
  enum class Outcome { Continue, Stop };

  NewVersionWindow(const UpdateContext& context, NewVersionState& state, QWidget* parent = nullptr);

  // Stop once the window has closed with the mandatory flag set (a mandatory update, or any
  // update the user started).
  Outcome outcome() const { return outcome_; }

  QPushButton* UpdateNowButton() const { return btnUpdateNow_; }
  QPushButton* SecondButton() const { return btnSkip_; }
  QLabel* MessageLabel() const { return lblMessage_; }
  QProgressBar* ProgressBar() const { return progress_; }
  bool Downloading() const { return downloading_; }

  void done(int result) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void btnUpdateNowClick();
  void btnSkipClick();

  UpdateContext context_;
  NewVersionState& state_;
  Outcome outcome_ = Outcome::Continue;
  bool downloading_ = false;
  QLabel* imgIcon_;
  QLabel* lblMessage_;
  QProgressBar* progress_;
  QPushButton* btnUpdateNow_;
  QPushButton* btnSkip_;
};

// The start-up step before the main window: false ends the program there.
bool StartupVersionCheck(const UpdateContext& context);
bool StartupVersionCheck(const ShellPaths& paths);

// Help > Check Updates: the window when there is an update, else "There are no available
// updates.". The program goes on whatever the outcome.
void CheckForUpdatesCommand(QWidget* parent, const UpdateContext& context);
// Wires that command to the main window's Help > Check Updates, with this user's server.
void AttachUpdateCheck(WindowHooks& hooks, QWidget* window, const ShellPaths& paths);

}  // namespace vantrel::app
