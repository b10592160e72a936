// SIGTERM, SIGHUP and SIGINT end the program as closing the window does: the open photo's
// edits are stored first. (A signal ends this test program's window, so it has one case.)
#include <QtTest/QtTest>

#include <QLineEdit>
#include <csignal>

#include "app/editing/edit_session.h"
#include "app/shell/main_window.h"
#include "app_test_support.h"
#include "core/effects/effects_list.h"
#include "core/effects/standard_chain.h"
#include "core/i18n/translation.h"
#include "core/store/md5.h"

using vantrel::app::MainWindow;
using vantrel::test::Sandbox;

class TestTermination : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    vantrel::GlobalTranslation().SetCurrentCode("en");
    vantrel::GlobalTranslation().LoadFromFile(VANTREL_SOURCE_DIR "/data/transl.dt");
  }

  void aTerminationSignalStoresTheEditsAndClosesTheWindow() {
    Sandbox box;
    const QString folder = box.Folder(QStringLiteral("photos"));
    vantrel::test::WritePhoto(folder + QStringLiteral("/p.png"), 64, 48, 3);
    const QString ndeg = box.paths.EditStoreFolder() + QLatin1Char('/') +
                         QString::fromStdString(vantrel::ComputeFileMD5(
                             (folder + QStringLiteral("/p.png")).toStdString())) +
                         QStringLiteral(".ndeg");
    MainWindow w(box.paths);
    w.CloseOnTerminationSignals();
    // The three signals share the one handler; SIGTERM stands for all of them below.
    struct sigaction term {
    }, hup{}, intr{};
    QCOMPARE(::sigaction(SIGTERM, nullptr, &term), 0);
    QCOMPARE(::sigaction(SIGHUP, nullptr, &hup), 0);
    QCOMPARE(::sigaction(SIGINT, nullptr, &intr), 0);
    QVERIFY(term.sa_handler != SIG_DFL && term.sa_handler != SIG_IGN);
    QVERIFY(hup.sa_handler == term.sa_handler);
    QVERIFY(intr.sa_handler == term.sa_handler);

    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.Browser().OpenFolder(folder);
    w.findChild<QLineEdit*>(QStringLiteral("edtExposure"))->setText(QStringLiteral("55"));
    // Well within the second before the edits would be stored on their own.
    QVERIFY(w.Session().AutosavePending());
    QVERIFY(!QFileInfo::exists(ndeg));
    ::raise(SIGTERM);
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 2000);
    QVERIFY(QFileInfo::exists(ndeg));
    vantrel::TIEImageEffectsList saved;
    saved.LoadFromFile(ndeg.toStdString());
    QCOMPARE(saved.Items(vantrel::kSlotTone).BrightnessContrastExposure_Exposure, 55);
    QVERIFY(QFileInfo::exists(box.paths.settingsFile));  // the settings were written as at a close
  }
};

QTEST_MAIN(TestTermination)
#include "test_termination.moc"
