// The new-version check, its window and the verified download, against a small HTTP server that
// the test runs on 127.0.0.1 in its own event loop.
#include <QtTest/QtTest>

#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

#include "app/shell/main_window.h"
#include "app/update/new_version_window.h"
#include "app/update/update_client.h"
#include "app_test_support.h"
#include "core/i18n/translation.h"

using namespace vantrel::app;
using vantrel::test::Sandbox;

namespace {

// One answer of the test server.
struct Answer {
  // The status line's reason phrase is chosen in Send from this value alone.
  int status = 200;
  QByteArray body;
  // Sent as a Location header only when it is not empty.
  QByteArray location;   // for a redirect
  bool chunked = false;  // Transfer-Encoding: chunked instead of Content-Length
  // The socket stays open with no reply, so the client ends only by its own time-out or by an
  // abort.
  bool silent = false;   // read the request and never answer
  // 0 sends the whole body as one piece.
  int slice = 0;         // > 0: the body goes out in pieces of this many bytes ...
  int sliceDelayMs = 0;  // ... this far apart
};

// HTTP/1.1, one request per connection.
class LocalHttpServer : public QObject {
 public:
  // Called once per request with the request path. It must be set before the first request
  // arrives.
  std::function<Answer(const QByteArray& path)> route;
  // Every requested path and every User-Agent value, in arrival order, for the tests to check
  // afterwards.
  QList<QByteArray> paths;
  QList<QByteArray> userAgents;

  // Port 0 lets the system choose a free port on the loopback address; Base() reads it back after
  // listening.
  LocalHttpServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // The socket is freed once either side closes the connection.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
      }
    });
  }
  QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }

 private:
  // Bytes build up per socket until the blank line that ends the headers; any body is ignored. A
  // request line "GET /x HTTP/1.1\r" split on spaces gives "/x" as element 1, and the trailing
  // "\r" falls into the third element.
  void Read(QTcpSocket* socket) {
    QByteArray& request = pending_[socket];
    request += socket->readAll();
    const int end = request.indexOf("\r\n\r\n");
    if (end < 0) return;
    const QList<QByteArray> lines = request.left(end).split('\n');
    const QByteArray path = lines[0].split(' ').value(1);
    for (const QByteArray& line : lines)
      if (line.toLower().startsWith("user-agent:")) userAgents << line.mid(11).trimmed();
    // The buffer is removed before answering, so each connection is served once.
    pending_.remove(socket);
    paths << path;
    Send(socket, route(path));
  }

  static void Send(QTcpSocket* socket, const Answer& a) {
    // The reason phrase depends only on the status range: OK below 300, Found from 300 to 399, Not
    // Found above that.
    if (a.silent) return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + (a.status < 300 ? " OK" : a.status < 400 ? " Found" : " Not Found") +
                      "\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n";
    if (!a.location.isEmpty()) head += "Location: " + a.location + "\r\n";
    head += a.chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                      : "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
    // The head goes out at once; the body follows piece by piece.
    socket->write(head + "\r\n");
    auto pieces = std::make_shared<QList<QByteArray>>();
    // Without slicing, the whole body is one piece. max(1, ...) keeps the step positive for an
    // empty body, which then yields no pieces at all. With 200000 bytes and a slice of 20000 there
    // are 10 pieces.
    const int slice = a.slice > 0 ? a.slice : std::max<int>(1, static_cast<int>(a.body.size()));
    for (qsizetype at = 0; at < a.body.size(); at += slice) pieces->append(a.body.mid(at, slice));
    const bool chunked = a.chunked;
    // The function holds a shared pointer to itself so it can reschedule itself from the timer.
    // The cycle keeps it alive until the last piece clears it.
    auto next = std::make_shared<std::function<void()>>();
    *next = [socket, pieces, chunked, delay = a.sliceDelayMs, next] {
      // After the last piece, a chunked answer gets its terminating empty chunk, then the server
      // closes the connection, which the client needs as the end of the answer.
      if (pieces->isEmpty()) {
        if (chunked) socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
        *next = nullptr;  // ends the cycle of shared pointers
        return;
      }
      const QByteArray piece = pieces->takeFirst();
      // A chunk is prefixed by its size in hexadecimal: 20000 bytes give "4e20".
      socket->write(chunked ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" : piece);
      const std::function<void()> again = *next;
      // The timer takes a copy of the function, and its context is the socket, so the timer is
      // dropped if the socket goes away. The first piece is sent synchronously; each later one
      // goes out through the event loop.
      QTimer::singleShot(delay, socket, again);
    };
    (*next)();
  }

  QTcpServer server_;
  QHash<QTcpSocket*, QByteArray> pending_;
};

// A port on which nothing listens: connections are refused.
quint16 ClosedPort() {
  // Listens on a free port and returns it. The probe is destroyed on return, so nothing is
  // listening there any more and connections are refused.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// Lowercase hexadecimal, as the digest page serves it.
QByteArray Sha256Hex(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The pages of a server offering `versionLine`, and an update file with its digest.
struct Site {
  // By the rows of checkReadsTheVersionPage, this line offers an optional update with version 1.1.
  QByteArray versionLine = "11/10";
  QByteArray changes = "- Faster\r\n";
  // 200000 bytes, enough for several progress steps when sliced.
  QByteArray file = QByteArray(200000, 'u');
  QByteArray digest;  // empty: the file's own
  Answer fileAnswer;  // body filled from `file`
  int digestStatus = 200;

  // Serves the version page, the changes page, the file and its digest page, and answers 404 to
  // anything else. The digest page holds "<hex>  vantrel.exe\n", with two spaces before the name.
  Answer operator()(const QByteArray& path) const {
    if (path == "/download/version/vantrel-version.html") return {200, versionLine + "\r\n"};
    if (path == "/download/version/vantrel-changes.html") return {200, changes};
    if (path == "/download/vantrel.exe") {
      Answer a = fileAnswer;
      a.body = file;
      return a;
    }
    if (path == "/download/vantrel.exe.sha256")
      return {digestStatus, (digest.isEmpty() ? Sha256Hex(file) : digest) + "  vantrel.exe\n"};
    return {404, "not here"};
  }
};

// Runs `step` on the update window once it is showing (polled, as it is shown modally).
void OnWindow(std::function<void(NewVersionWindow*)> step) {
  // The window is shown modally, so the code that shows it blocks in its own event loop. A 10 ms
  // timer polls for the window inside that loop. The timer has no parent; it stops and deletes
  // itself on the first hit, so the step runs once.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    if (auto* w = qobject_cast<NewVersionWindow*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      step(w);
    }
  });
  timer->start();
}

}  // namespace

// Each slot runs against its own server and sandbox, and init() clears the list of opened
// addresses.
class TestUpdate : public QObject {
  Q_OBJECT

  UpdateContext Context(const LocalHttpServer& server, const Sandbox& box) {
    // Points the client at the local server and at the sandbox's temp folder. openUrl records each
    // address instead of opening it and reports success.
    UpdateContext c;
    c.baseUrl = server.Base();
    c.tempFolder = box.paths.temp;
    c.openUrl = [this](const QUrl& url) {
      opened_ << url;
      return true;
    };
    return c;
  }
  // Every address the update code asked to open, in order.
  QList<QUrl> opened_;

 private slots:
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
    opened_.clear();
  }

  // Rows pair a version line with whether an update is offered, whether it is mandatory and the
  // expected headline. Malformed lines offer nothing.
  void checkReadsTheVersionPage_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("mandatory");
    QTest::addColumn<QString>("headline");
    QTest::newRow("11/10 optional") << QByteArray("11/10") << true << false
                                    << QStringLiteral("The new version 1.1 is available");
    QTest::newRow("12/11 mandatory")
        << QByteArray("12/11") << true << true
        << QStringLiteral("This version of the software is out of date. You must download the current "
                          "version 1.2 to continue using the software.");
    QTest::newRow("10/10 none") << QByteArray("10/10") << false << false << QString();
    QTest::newRow("9/5 none") << QByteArray("9/5") << false << false << QString();
    QTest::newRow("1.1/10 malformed") << QByteArray("1.1/10") << false << false << QString();
    QTest::newRow("no slash") << QByteArray("1110") << false << false << QString();
  }
  // The changes page has leading, repeated and trailing empty lines. The expected message keeps
  // only the two item lines: "\r\n- Faster RAW\r\n\r\n\r\n- New filter\r\n\r\n" becomes "- Faster
  // RAW\r\n- New filter\r\n".
  void checkReadsTheVersionPage() {
    QFETCH(QByteArray, line);
    QFETCH(bool, offered);
    QFETCH(bool, mandatory);
    QFETCH(QString, headline);
    Sandbox box;
    LocalHttpServer server;
    Site site;
    site.versionLine = line;
    site.changes = "\r\n- Faster RAW\r\n\r\n\r\n- New filter\r\n\r\n";
    server.route = site;
    NewVersionState state;
    QCOMPARE(CheckForNewVersion(Context(server, box), state), offered);
    QCOMPARE(state.mandatory, mandatory);
    if (offered) {
      QCOMPARE(QString::fromStdString(state.message),
               headline + QStringLiteral("\r\n\r\nWhat's new:\r\n- Faster RAW\r\n- New filter\r\n"));
    } else {
      QVERIFY(state.message.empty());
    }
    // The first request, the version page, must carry this exact User-Agent.
    QCOMPARE(server.userAgents.value(0), QByteArray("Mozilla/4.0 (compatible; MyApp)"));
  }

  // With 10 hops the client follows 10 redirects and reaches the page; with 11 it gives up.
  void redirectsUpToTen_data() {
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("offered");
    QTest::newRow("10 followed") << 10 << true;
    QTest::newRow("11 refused") << 11 << false;
  }
  // With hops 10 the version page redirects to /hop/9, and /hop/9 down to /hop/1 redirect once
  // each, so ten redirects lead to /real-version.
  void redirectsUpToTen() {
    QFETCH(int, hops);
    QFETCH(bool, offered);
    Sandbox box;
    LocalHttpServer server;
    Site site;
    server.route = [&](const QByteArray& path) -> Answer {
      // `hops` redirects: the version page, then /hop/hops-1 ... /hop/1, then the page itself.
      if (path == "/download/version/vantrel-version.html")
        return {302, {}, hops > 1 ? "/hop/" + QByteArray::number(hops - 1) : QByteArray("/real-version")};
      if (path.startsWith("/hop/")) {
        const int n = path.mid(5).toInt();
        return {302, {}, n > 1 ? "/hop/" + QByteArray::number(n - 1) : QByteArray("/real-version")};
      }
      if (path == "/real-version") return {200, "11/10"};
      return site(path);
    };
    NewVersionState state;
    QCOMPARE(CheckForNewVersion(Context(server, box), state), offered);
  }

  // Refused connections and a missing changes page both end the check as "no update", even though
  // the version page alone would offer one.
  void failuresEndTheCheckSilently() {
    Sandbox box;
    // Server down.
    UpdateContext down;
    down.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort());
    NewVersionState state;
    QVERIFY(!CheckForNewVersion(down, state));
    // The changes page missing.
    LocalHttpServer server;
    Site site;
    server.route = [&](const QByteArray& path) -> Answer {
      if (path.endsWith("changes.html")) return {404, "gone"};
      return site(path);
    };
    QVERIFY(!CheckForNewVersion(Context(server, box), state));
    QVERIFY(state.message.empty());
    QVERIFY(!state.mandatory);
  }

  // A single request in the log shows the client did not retry after its time-out.
  void silentServerEndsAtTheReadTimeOut() {
    Sandbox box;
    LocalHttpServer server;
    server.route = [](const QByteArray&) { return Answer{.silent = true}; };
    UpdateContext c = Context(server, box);
    c.readTimeoutMs = 300;
    QElapsedTimer clock;
    clock.start();
    NewVersionState state;
    QVERIFY(!CheckForNewVersion(c, state));
    // The time-out ended it, not the server (which never closes): well under the default 10 s.
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(server.paths.size(), 1);
  }

  // The order of precedence: the environment variable, then the stored setting with its trailing
  // slash removed, then the built-in default. The variable's earlier value is restored at the end.
  void baseUrlFromEnvironmentSettingOrDefault() {
    Sandbox box;
    const QByteArray saved = qgetenv("VANTREL_UPDATE_URL");
    qunsetenv("VANTREL_UPDATE_URL");
    QCOMPARE(UpdateBaseUrl(box.paths), QStringLiteral("https://vantrel.example"));
    box.StoreSettings({{"UpdateBaseUrl", "https://updates.example.org/"}});
    QCOMPARE(UpdateBaseUrl(box.paths), QStringLiteral("https://updates.example.org"));
    qputenv("VANTREL_UPDATE_URL", "http://127.0.0.1:9");
    QCOMPARE(UpdateBaseUrl(box.paths), QStringLiteral("http://127.0.0.1:9"));
    QCOMPARE(DefaultUpdateContext(box.paths).Url(vantrel::kVersionPagePath).toString(),
             QStringLiteral("http://127.0.0.1:9/download/version/vantrel-version.html"));
    if (saved.isNull()) qunsetenv("VANTREL_UPDATE_URL");
    else qputenv("VANTREL_UPDATE_URL", saved);
  }

  // StartupVersionCheck blocks while the window is shown, and OnWindow inspects it inside that
  // loop. Skip lets the start go on and opens nothing.
  void optionalUpdateSkippedLetsTheStartGoOn() {
    Sandbox box;
    LocalHttpServer server;
    Site site;
    server.route = site;
    bool looked = false;
    OnWindow([&](NewVersionWindow* w) {
      looked = true;
      QCOMPARE(w->windowTitle(), QStringLiteral(" Vantrel"));
      QCOMPARE(w->size(), QSize(420, 189));
      QCOMPARE(w->UpdateNowButton()->text(), QStringLiteral("Update Now"));
      QCOMPARE(w->SecondButton()->text(), QStringLiteral("Skip"));
      QCOMPARE(w->MessageLabel()->text(),
               QStringLiteral("The new version 1.1 is available\n\nWhat's new:\n- Faster\n"));
      QVERIFY(w->MessageLabel()->wordWrap());
      QVERIFY(w->ProgressBar()->isHidden());
      w->SecondButton()->click();
    });
    QVERIFY(StartupVersionCheck(Context(server, box)));
    QVERIFY(looked);
    QVERIFY(opened_.isEmpty());
  }

  // A mandatory update must stop the start whether the window is left by its Exit button or by its
  // close box.
  void mandatoryUpdateClosedInAnyWayStopsTheStart_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Exit") << false;
    QTest::newRow("close box") << true;
  }
  void mandatoryUpdateClosedInAnyWayStopsTheStart() {
    QFETCH(bool, closeBox);
    Sandbox box;
    LocalHttpServer server;
    Site site;
    site.versionLine = "12/11";
    server.route = site;
    OnWindow([&](NewVersionWindow* w) {
      QCOMPARE(w->SecondButton()->text(), QStringLiteral("Exit"));
      if (closeBox) w->close();
      else w->SecondButton()->click();
    });
    QVERIFY(!StartupVersionCheck(Context(server, box)));
    QVERIFY(opened_.isEmpty());
  }

  // CloseModalBoxes runs the call, closes each message box it shows and returns their texts.
  // Having no update and a server that is down give the same single text.
  void helpCommandWithoutUpdateSaysSo() {
    Sandbox box;
    LocalHttpServer server;
    Site site;
    site.versionLine = "10/10";
    server.route = site;
    const QStringList texts =
        vantrel::test::CloseModalBoxes([&] { CheckForUpdatesCommand(nullptr, Context(server, box)); });
    QCOMPARE(texts, QStringList{QStringLiteral("There are no available updates.")});
    // And the same when the server is down.
    UpdateContext down = Context(server, box);
    down.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(ClosedPort());
    QCOMPARE(vantrel::test::CloseModalBoxes([&] { CheckForUpdatesCommand(nullptr, down); }),
             QStringList{QStringLiteral("There are no available updates.")});
  }

  // The file is sent either with a Content-Length header or in chunks, to compare the progress the
  // two allow.
  void verifiedDownloadIsOpened_data() {
    QTest::addColumn<bool>("chunked");
    QTest::newRow("content length") << false;
    QTest::newRow("chunked") << true;
  }
  // The 200000-byte file arrives in ten 20000-byte slices, 5 ms apart. Every value the progress
  // bar takes is recorded.
  void verifiedDownloadIsOpened() {
    QFETCH(bool, chunked);
    Sandbox box;
    LocalHttpServer server;
    Site site;
    site.fileAnswer.chunked = chunked;
    site.fileAnswer.slice = 20000;
    site.fileAnswer.sliceDelayMs = 5;
    server.route = site;
    QList<int> positions;
    QStringList boxes;
    OnWindow([&](NewVersionWindow* w) {
      QObject::connect(w->ProgressBar(), &QProgressBar::valueChanged, [&](int v) { positions << v; });
      w->UpdateNowButton()->click();
    });
    bool goOn = true;
    boxes = vantrel::test::CloseModalBoxes([&] { goOn = StartupVersionCheck(Context(server, box)); });
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('|')));
    // After "Update Now" the start always ends: the update takes over.
    QVERIFY(!goOn);
    // The download lands in the sandbox's temp folder under this fixed name, and that local file
    // is the one address handed to openUrl.
    const QString file = box.paths.temp + QStringLiteral("/orbelin_update.exe");
    QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(file)});
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), site.file);
    // Without a Content-Length the total size is unknown, so the bar keeps its first value. With a
    // length, it runs from 0 to 100 through at least four values and never goes back.
    if (chunked) {
      QCOMPARE(positions, QList<int>{0});  // a chunked answer leaves the bar at 0
    } else {
      QVERIFY(!positions.isEmpty());
      QCOMPARE(positions.first(), 0);
      QCOMPARE(positions.last(), 100);
      QVERIFY(positions.size() > 3);
      QVERIFY(std::is_sorted(positions.begin(), positions.end()));
    }
  }

  // Each row is a digest that does not match, a digest page that answers 404, or one that is not a
  // digest, together with a phrase the error box must contain.
  void badOrMissingDigestDeletesTheFile_data() {
    QTest::addColumn<QByteArray>("digest");
    QTest::addColumn<int>("digestStatus");
    QTest::addColumn<QString>("reason");
    QTest::newRow("different") << Sha256Hex("something else") << 200
                               << QStringLiteral("does not match its published SHA-256 digest");
    QTest::newRow("missing") << QByteArray() << 404 << QStringLiteral("The server answered 404 Not Found for http");
    QTest::newRow("malformed") << QByteArray("<html>") << 200 << QStringLiteral("malformed");
  }
  void badOrMissingDigestDeletesTheFile() {
    QFETCH(QByteArray, digest);
    QFETCH(int, digestStatus);
    QFETCH(QString, reason);
    Sandbox box;
    LocalHttpServer server;
    Site site;
    site.digest = digest;
    site.digestStatus = digestStatus;
    server.route = site;
    // A file left by an earlier run is replaced, not appended to.
    QDir().mkpath(box.paths.temp);
    // A file from an earlier run is written first; after the failure nothing may remain under that
    // name.
    vantrel::test::WriteFile(box.paths.temp + QStringLiteral("/orbelin_update.exe"), "old");
    OnWindow([](NewVersionWindow* w) { w->UpdateNowButton()->click(); });
    const QStringList boxes =
        vantrel::test::CloseModalBoxes([&] { QVERIFY(!StartupVersionCheck(Context(server, box))); });
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].startsWith(QStringLiteral(
                 "Failed to download update. Please download manually on website.\n\n")),
             qPrintable(boxes[0]));
    QVERIFY2(boxes[0].contains(reason), qPrintable(boxes[0]));
    QVERIFY(!QFileInfo::exists(box.paths.temp + QStringLiteral("/orbelin_update.exe")));
    // Only the maker's home page is opened, never the file.
    QCOMPARE(opened_, QList<QUrl>{QUrl(server.Base() + QLatin1Char('/'))});
  }

  // A redirect on the file itself is reported with its status code, and its target is never
  // requested.
  void redirectedDownloadIsAFailure() {
    Sandbox box;
    LocalHttpServer server;
    Site site;
    server.route = [&](const QByteArray& path) -> Answer {
      if (path == "/download/vantrel.exe") return {302, {}, "/elsewhere.exe"};
      return site(path);
    };
    OnWindow([](NewVersionWindow* w) { w->UpdateNowButton()->click(); });
    const QStringList boxes =
        vantrel::test::CloseModalBoxes([&] { QVERIFY(!StartupVersionCheck(Context(server, box))); });
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].contains(QStringLiteral("302")), qPrintable(boxes[0]));
    QVERIFY(!server.paths.contains("/elsewhere.exe"));
  }

  // 400000 bytes in 1000-byte slices, 20 ms apart, make 400 slices, about 8 s. The abort fires at
  // the first progress value of 1 or more while the button reads Abort. The elapsed bound shows
  // the download did not run to the end, and the digest page is never asked for.
  void abortDuringASlowDownload() {
    Sandbox box;
    LocalHttpServer server;
    Site site;
    site.file = QByteArray(400000, 's');
    site.fileAnswer.slice = 1000;
    site.fileAnswer.sliceDelayMs = 20;  // 8 s in all: the abort comes long before the end
    server.route = site;
    OnWindow([](NewVersionWindow* w) {
      QObject::connect(w->ProgressBar(), &QProgressBar::valueChanged, w, [w](int v) {
        if (v >= 1 && w->SecondButton()->text() == QStringLiteral("Abort")) w->SecondButton()->click();
      });
      w->UpdateNowButton()->click();
    });
    QElapsedTimer clock;
    clock.start();
    const QStringList boxes =
        vantrel::test::CloseModalBoxes([&] { QVERIFY(!StartupVersionCheck(Context(server, box))); });
    QVERIFY(clock.elapsed() < 6000);
    QCOMPARE(boxes, QStringList{QStringLiteral("Failed to download update. Please download manually on "
                                               "website.\n\nDownload is cancelled. Please download manually.")});
    // The partly written file stays; it was never opened.
    const QFileInfo partial(box.paths.temp + QStringLiteral("/orbelin_update.exe"));
    QVERIFY(partial.exists());
    QVERIFY(partial.size() < site.file.size());
    QCOMPARE(opened_, QList<QUrl>{QUrl(server.Base() + QLatin1Char('/'))});
    QVERIFY(!server.paths.contains("/download/vantrel.exe.sha256"));
  }

  // The file request gets no answer, so only the abort can end the wait. At 400 ms the window must
  // still be downloading when its second button is clicked.
  void abortWhileTheServerSaysNothing() {
    Sandbox box;
    LocalHttpServer server;
    Site site;
    server.route = [&](const QByteArray& path) -> Answer {
      if (path == "/download/vantrel.exe") return Answer{.silent = true};
      return site(path);
    };
    OnWindow([](NewVersionWindow* w) {
      w->UpdateNowButton()->click();
    });
    // Abort once the download has been waiting a moment.
    QTimer::singleShot(400, [] {
      if (auto* w = qobject_cast<NewVersionWindow*>(QApplication::activeModalWidget())) {
        QVERIFY(w->Downloading());
        w->SecondButton()->click();
      }
    });
    const QStringList boxes =
        vantrel::test::CloseModalBoxes([&] { QVERIFY(!StartupVersionCheck(Context(server, box))); });
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes[0].endsWith(QStringLiteral("Download is cancelled. Please download manually.")));
  }

  // The environment variable points the main window's update command at the local server. It is
  // restored before the checks, because a failing QCOMPARE returns from the slot at once and would
  // leave it set.
  void helpMenuCommandAsksTheServer() {
    Sandbox box;
    LocalHttpServer server;
    Site site;
    site.versionLine = "10/10";
    server.route = site;
    const QByteArray saved = qgetenv("VANTREL_UPDATE_URL");
    qputenv("VANTREL_UPDATE_URL", server.Base().toUtf8());
    MainWindow window(box.paths);
    AttachUpdateCheck(window.hooks(), &window, box.paths);
    const QStringList texts =
        vantrel::test::CloseModalBoxes([&] { window.Action("ActionCheckForUpdates")->trigger(); });
    if (saved.isNull()) qunsetenv("VANTREL_UPDATE_URL");
    else qputenv("VANTREL_UPDATE_URL", saved);
    QCOMPARE(texts, QStringList{QStringLiteral("There are no available updates.")});
    QCOMPARE(server.paths.value(0), QByteArray("/download/version/vantrel-version.html"));
  }

  // Run as the help command, Update Now opens the downloaded local file once and then returns to
  // the caller.
  void helpCommandKeepsTheProgramAfterUpdateNow() {
    Sandbox box;
    LocalHttpServer server;
    Site site;
    server.route = site;
    OnWindow([](NewVersionWindow* w) { w->UpdateNowButton()->click(); });
    CheckForUpdatesCommand(nullptr, Context(server, box));
    QCOMPARE(opened_.size(), 1);
    QVERIFY(opened_[0].isLocalFile());
  }
};

QTEST_MAIN(TestUpdate)
#include "test_update.moc"
