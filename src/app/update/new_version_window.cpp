/*
 * Builds the fixed-layout update dialog from the NewVersionState that the check filled in, and
 * runs the whole download inside the "Update Now" click handler, where the client's local event
 * loop keeps the window responsive. The state is shared by reference. While downloading_ is true,
 * the close box, ESC and the second button only set cancel, and DownloadUpdate's progress callback
 * reads that flag between blocks and throws. Starting an update sets mandatory, so done() records
 * Stop however the window then closes. The free functions create one window for each check that
 * finds an update.
 */
#include "app/update/new_version_window.h"

#include "app/shell/window_hooks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "app/i18n/translated_message.h"
#include "app/icons/app_icons.h"
#include "app/shell/app_paths.h"
#include "core/util/error.h"
#include "core/version.h"

namespace vantrel::app {
namespace {

// The message keeps the CR LF breaks it was built with; a label breaks lines at LF alone.
QString ForDisplay(const std::string& text) {
  return QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

NewVersionWindow::NewVersionWindow(const UpdateContext& context, NewVersionState& state, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      context_(context),
      state_(state) {
  setObjectName(QStringLiteral("frmNewVersion"));
  setModal(true);
  setWindowTitle(QLatin1Char(' ') + QString::fromLatin1(kApplicationTitle));
  setFixedSize(420, 189);

  imgIcon_ = new QLabel(this);
  imgIcon_->setObjectName(QStringLiteral("imgIcon"));
  imgIcon_->setGeometry(16, 16, 48, 48);
  imgIcon_->setPixmap(QPixmap::fromImage(AppLogo(48)));

  lblMessage_ = new QLabel(this);
  lblMessage_->setObjectName(QStringLiteral("lblMessage"));
  lblMessage_->setGeometry(77, 16, 327, 115);
  lblMessage_->setWordWrap(true);
  lblMessage_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblMessage_->setTextFormat(Qt::PlainText);
  lblMessage_->setText(ForDisplay(state_.message));

  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ProgressBar1"));
  progress_->setGeometry(16, 137, 388, 12);
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  progress_->hide();

  btnUpdateNow_ = new QPushButton(Tr("Update Now"), this);
  btnUpdateNow_->setObjectName(QStringLiteral("btnUpdateNow"));
  btnUpdateNow_->setGeometry(204, 155, 115, 26);
  btnUpdateNow_->setDefault(true);
  // A mandatory update's "Exit" still only rejects; done() then records Stop because mandatory is
  // set, and the start-up ends there.
  btnSkip_ = new QPushButton(state_.mandatory ? Tr("Exit") : Tr("Skip"), this);
  btnSkip_->setObjectName(QStringLiteral("btnSkip"));
  btnSkip_->setGeometry(327, 155, 77, 26);
  connect(btnUpdateNow_, &QPushButton::clicked, this, &NewVersionWindow::btnUpdateNowClick);
  connect(btnSkip_, &QPushButton::clicked, this, &NewVersionWindow::btnSkipClick);

  // Centred on the primary screen's available area; with no screen the window keeps its default
  // position.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// Runs for accept, reject and the close box alike, so the outcome depends only on the mandatory
// flag at the moment of closing, not on which way the window closed.
void NewVersionWindow::done(int result) {
  if (state_.mandatory) outcome_ = Outcome::Stop;
  QDialog::done(result);
}

void NewVersionWindow::closeEvent(QCloseEvent* event) {
  // The close box during a download stops it, as "Abort" does; the window then closes itself.
  if (downloading_) {
    state_.cancel = true;
    // Ignoring the event keeps the window open; DownloadUpdate sees cancel at its next progress
    // call and throws, and btnUpdateNowClick then closes the window with accept().
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void NewVersionWindow::keyPressEvent(QKeyEvent* event) {
  // Without this, QDialog would reject on ESC and close the window in the middle of the download.
  if (downloading_ && event->key() == Qt::Key_Escape) {
    state_.cancel = true;
    return;
  }
  QDialog::keyPressEvent(event);
}

void NewVersionWindow::btnSkipClick() {
  if (downloading_) {
    state_.cancel = true;
    return;
  }
  reject();
}

void NewVersionWindow::btnUpdateNowClick() {
  // From here on, every way out of the window ends in Stop: the installer opened, the download
  // failed, or the user aborted.
  state_.mandatory = true;
  state_.cancel = false;
  downloading_ = true;
  btnSkip_->setText(Tr("Abort"));
  btnUpdateNow_->setEnabled(false);
  progress_->setValue(0);
  progress_->show();
  // Shows the "Abort" label, the disabled button and the empty bar before the download starts
  // waiting in its own loop.
  repaint();
  QApplication::processEvents();
  try {
    const QString file = DownloadUpdate(context_, state_, [this](int percent) {
      progress_->setValue(percent);
      progress_->repaint();
    });
    // On this desktop "starting the installer" hands the verified file to its handler.
    if (!context_.openUrl || !context_.openUrl(QUrl::fromLocalFile(file)))
      throw Error("No program could be started for the downloaded update.");
  } catch (const std::exception& e) {
    // Cleared before the modal message box, so the window's ESC and close box no longer just set
    // cancel.
    downloading_ = false;
    // Not translated: the text a user would quote when asking for help.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                    QString::fromLatin1(kDownloadFailedText) + QStringLiteral("\n\n") + QString::fromUtf8(e.what()),
                    QMessageBox::Ok, this);
    box.exec();
    // Any failure, including "Abort" (DownloadUpdate throws on cancel), shows the message and then
    // opens the server's home page.
    if (context_.openUrl) context_.openUrl(context_.HomePage());
  }
  downloading_ = false;
  // Reached after success and after a failure; mandatory is set, so done() records Stop either
  // way.
  accept();
}

bool StartupVersionCheck(const UpdateContext& context) {
  NewVersionState state;
  // CheckForNewVersion returns false on every failure, so an unreachable server lets the start-up
  // go on.
  if (!CheckForNewVersion(context, state)) return true;
  NewVersionWindow window(context, state);
  window.exec();
  // Continue only when the window closed without mandatory set, that is, an optional update
  // skipped or closed.
  return window.outcome() == NewVersionWindow::Outcome::Continue;
}

bool StartupVersionCheck(const ShellPaths& paths) { return StartupVersionCheck(DefaultUpdateContext(paths)); }

void CheckForUpdatesCommand(QWidget* parent, const UpdateContext& context) {
  NewVersionState state;
  if (CheckForNewVersion(context, state)) {
    NewVersionWindow window(context, state, parent);
    window.exec();
    return;
  }
  // Also shown when the check failed, since the check gives false for a network error as for no
  // update.
  TranslatedMessageDlg(parent, Tr(kNoUpdatesText), MsgType::Information, QMessageBox::Ok);
}

void AttachUpdateCheck(WindowHooks& hooks, QWidget* window, const ShellPaths& paths) {
  // A fresh context is built at each use from the captured copy of paths.
  hooks.checkForUpdates = [window, paths] {
    CheckForUpdatesCommand(window, DefaultUpdateContext(paths));
  };
}

}  // namespace vantrel::app
