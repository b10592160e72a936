#include "app/update/update_client.h"

#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "core/util/error.h"

namespace vantrel::app {
namespace {

std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace

UpdateContext DefaultUpdateContext(const ShellPaths& paths) {
  UpdateContext context;
  context.baseUrl = UpdateBaseUrl(paths);
  context.tempFolder = paths.temp;
  context.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return context;
}

QByteArray HttpGet(QNetworkAccessManager& network, const QUrl& url, const HttpGetOptions& options,
                   QIODevice* sink) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kUpdateUserAgent));
  if (options.maxRedirects >= 0) {
    // Redirects are followed, but never from HTTPS down to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(options.maxRedirects);
  } else {
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  }
  std::unique_ptr<QNetworkReply> reply(network.get(request));

  QString stopReason;
  QByteArray body;
  qint64 received = 0;
  QEventLoop loop;
  auto answeredOk = [&] {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299;
  };
  auto stop = [&](const QString& reason) {
    if (!stopReason.isEmpty() || reply->isFinished()) return;
    stopReason = reason;
    reply->abort();  // finishes the reply, which ends the loop
  };
  auto drain = [&] {
    if (!answeredOk()) return;  // the body of a refusal or a redirect is not the file
    const QByteArray chunk = reply->readAll();
    received += chunk.size();
    if (!sink) {
      body += chunk;
    } else if (!chunk.isEmpty() && sink->write(chunk) != chunk.size()) {
      stop(QStringLiteral("Cannot write the downloaded file: ") + sink->errorString());
    }
  };
  auto report = [&] {
    if (!options.onProgress || reply->isFinished()) return;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const QString reason = options.onProgress(received, length.isValid() ? length.toLongLong() : -1,
                                              reply->rawHeader("Transfer-Encoding"));
    if (!reason.isEmpty()) stop(reason);
  };
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
    drain();
    report();
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // A server that stalls sends no data, so "Abort" is also looked at between blocks.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, report);
  if (options.onProgress) poll.start(100);
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { stop(QStringLiteral("Read timed out.")); });
  if (options.timeoutMs > 0) deadline.start(options.timeoutMs);

  if (!reply->isFinished())
    loop.exec(options.userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  poll.stop();
  deadline.stop();
  if (stopReason.isEmpty()) drain();  // what arrived with the end of the reply

  // Our own reason first, then the server's answer, then what the network layer says.
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  QString error = stopReason;
  if (error.isEmpty() && status.isValid() && !answeredOk()) {
    error = QStringLiteral("The server answered %1 %2 for %3")
                .arg(status.toInt())
                .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(), url.toString());
  }
  if (error.isEmpty() && reply->error() != QNetworkReply::NoError) error = reply->errorString();
  if (error.isEmpty() && !answeredOk()) error = QStringLiteral("No answer from ") + url.toString();
  if (!error.isEmpty()) throw Error(Utf8(error));
  return body;
}

bool CheckForNewVersion(const UpdateContext& context, NewVersionState& state) {
  try {
    QNetworkAccessManager network;
    // The two pages together get the read time-out: a server that accepts and then says nothing
    // never holds the start longer than that.
    const QDeadlineTimer deadline(context.readTimeoutMs);
    HttpGetOptions options;
    options.maxRedirects = kVersionCheckMaxRedirects;
    options.userInput = false;
    options.timeoutMs = context.readTimeoutMs;
    const QByteArray versionPage = HttpGet(network, context.Url(kVersionPagePath), options);
    options.timeoutMs = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
    const QByteArray changesPage = HttpGet(network, context.Url(kChangesPagePath), options);
    const NewVersionOffer offer = EvaluateNewVersion(std::string_view(versionPage.constData(), versionPage.size()),
                                                     std::string_view(changesPage.constData(), changesPage.size()));
    if (!offer.available) return false;
    state.message = offer.message;
    if (offer.mandatory) state.mandatory = true;
    return true;
  } catch (...) {
    return false;
  }
}

QString DownloadUpdate(const UpdateContext& context, const NewVersionState& state,
                       const std::function<void(int percent)>& progress) {
  QDir().mkpath(context.tempFolder);
  const QString path = QDir(context.tempFolder).filePath(QString::fromLatin1(kUpdateFileName));
  // Replaces any file of that name. Removing it first and then creating the file exclusively
  // means a link planted under that name in a shared folder is replaced, never followed.
  QFile::remove(path);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    throw Error(Utf8(QStringLiteral("Cannot create file %1: %2").arg(QDir::toNativeSeparators(path), file.errorString())));

  QNetworkAccessManager network;
  HttpGetOptions options;  // the client's defaults: no redirects followed, no time-out
  options.onProgress = [&](qint64 received, qint64 length, const QByteArray& encoding) {
    if (state.cancel) return QString::fromLatin1(kDownloadCancelledText);
    const int percent = DownloadPercent(received, length, encoding.toStdString());
    if (percent >= 0 && progress) progress(percent);
    return QString();
  };
  HttpGet(network, context.Url(kUpdateFilePath), options, &file);
  file.close();
  if (!QFileInfo::exists(path)) throw Error(kDownloadMissingText);

  // The update is opened only when it is the file the maker published.
  try {
    HttpGetOptions digestOptions;  // a few bytes: "Abort" still works, the bar stays where it is
    digestOptions.onProgress = [&](qint64, qint64, const QByteArray&) {
      return state.cancel ? QString::fromLatin1(kDownloadCancelledText) : QString();
    };
    const QByteArray digest = HttpGet(network, context.Url(kUpdateDigestPath), digestOptions);
    VerifyDownloadedFile(Utf8(path), std::string_view(digest.constData(), digest.size()));
  } catch (const Error& e) {
    QFile::remove(path);
    if (state.cancel) throw;
    throw Error(std::string("The update was not verified and has been deleted. ") + e.what());
  }
  return path;
}

}  // namespace vantrel::app
