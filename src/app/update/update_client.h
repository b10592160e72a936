#pragma once
// The maker's server through Qt Network: its address, one GET waited for in a local event loop
// (so open windows keep repainting and the download's "Abort" stays clickable), the new-version
// check and the verified download of the update.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

#include "app/shell/app_paths.h"
#include "core/update/new_version.h"

class QIODevice;
class QNetworkAccessManager;

namespace vantrel::app {

// Everything the check and the window need from outside; tests point it at a local server and
// catch what would be opened.
struct UpdateContext {
  QString baseUrl = QString::fromLatin1(kDefaultUpdateBaseUrl);  // no trailing "/"
  int readTimeoutMs = kVersionCheckReadTimeoutMs;
  QString tempFolder;  // where the update is written
  // Opens a URL or a local file with the desktop's handler (QDesktopServices by default).
  std::function<bool(const QUrl&)> openUrl;

  QUrl Url(const char* path) const { return QUrl(baseUrl + QString::fromLatin1(path)); }
  QUrl HomePage() const { return QUrl(baseUrl + QLatin1Char('/')); }
};

// The context of this user: that server, the read time-out, the temporary folder, the desktop.
UpdateContext DefaultUpdateContext(const ShellPaths& paths);

// What the check hands to the window, and the window's download state.
struct NewVersionState {
  std::string message;     // CR LF line breaks
  bool mandatory = false;  // never cleared once set
  bool cancel = false;     // "Abort" pressed during the download
};

struct HttpGetOptions {
  int maxRedirects = -1;  // -1: a redirect is not followed (it fails as any answer but 2xx)
  int timeoutMs = 0;      // 0: no limit; else neither a pause nor the whole request may exceed it
  bool userInput = true;  // false: clicks and keys wait until the request has ended
  // Called as data arrives and every 100 ms meanwhile, with the response's declared length (-1
  // when none) and transfer encoding. A non-empty result stops the transfer with that text as
  // its error.
  std::function<QString(qint64 received, qint64 contentLength, const QByteArray& transferEncoding)> onProgress;
};

// One GET with the update's user agent. The body goes to `sink` as it arrives, or is returned
// when `sink` is null. Any failure (no connection, time-out, an answer other than 2xx, a stop
// asked for by onProgress, a write error) throws vantrel::Error with the failure's own text.
QByteArray HttpGet(QNetworkAccessManager& network, const QUrl& url, const HttpGetOptions& options,
                   QIODevice* sink = nullptr);

// Asks the server for the version and changes pages. True when the update window is to be shown;
// the message and the mandatory flag are then in `state`. Every failure gives false silently.
// The whole check ends within the read time-out.
bool CheckForNewVersion(const UpdateContext& context, NewVersionState& state);

// Downloads the update into the temporary folder as "orbelin_update.exe" (replacing any file of
// that name) and checks it against the SHA-256 digest published beside it. `progress` gets the
// bar's position when the response declares its length. Returns the file's path; throws
// vantrel::Error on failure, on "Abort" (state.cancel) and on a missing or different digest, and
// deletes the file when its digest does not match.
QString DownloadUpdate(const UpdateContext& context, const NewVersionState& state,
                       const std::function<void(int percent)>& progress);

}  // namespace vantrel::app
