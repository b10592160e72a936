// RAW development off the window's thread: one development delivers its picture on the window's
// thread; a burst of requests develops the first and the last only, never two at once, and only
// the last is delivered; cancelling delivers nothing; a failure arrives as its message.
#include <QtTest/QtTest>

#include "../support/synthetic_dng.h"
#include "app/raw/raw_development.h"

using vantrel::app::RawDevelopment;

class TestRawDevelopment : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    dng_ = dir_.filePath(QStringLiteral("shot.dng"));
    vantrel::test::WriteSyntheticDng(dng_.toStdString(), 640, 480, true);
  }

  void oneDevelopmentIsDeliveredOnTheWindowsThread() {
    std::vector<RawDevelopment::Result> got;
    QThread* delivering = nullptr;
    RawDevelopment dev([&](RawDevelopment::Result& r) {
      delivering = QThread::currentThread();
      got.push_back(std::move(r));
    });
    QSignalSpy idle(&dev, &RawDevelopment::idle);
    dev.Develop(dng_, vantrel::TIOParams());
    QVERIFY(dev.Busy());
    QVERIFY(idle.wait(20000));
    QVERIFY(!dev.Busy());
    QCOMPARE(got.size(), size_t{1});
    QCOMPARE(delivering, QThread::currentThread());
    QVERIFY2(got[0].error.isEmpty(), qPrintable(got[0].error));
    QCOMPARE(got[0].bitmap.Width(), 640);
    QCOMPARE(got[0].bitmap.Height(), 480);
    QCOMPARE(got[0].path, dng_);
    QVERIFY(!got[0].outcome.cameraUnsupported);
    QCOMPARE(dev.StartedCount(), 1);
  }

  void aBurstDevelopsTheLastRequestOnly() {
    std::vector<RawDevelopment::Result> got;
    RawDevelopment dev([&](RawDevelopment::Result& r) { got.push_back(std::move(r)); });
    QSignalSpy idle(&dev, &RawDevelopment::idle);
    for (int k = 0; k < 5; ++k) {
      vantrel::TIOParams p;
      p.RAW_HalfSize = k == 4;  // only the last asks for half size
      dev.Develop(dng_, p);
    }
    QVERIFY(idle.wait(20000));
    QCOMPARE(dev.StartedCount(), 2);  // the first at once, then the newest of the other four
    QCOMPARE(got.size(), size_t{1});
    QCOMPARE(got[0].bitmap.Width(), 320);
    QCOMPARE(idle.count(), 1);
  }

  // The window starts a development on the embedded preview, before it knows the stored
  // options: asking again with the same RAW options lets that one go on (other fields do not
  // count), and only another photo's opening cancels it.
  void aRequestLikeTheOneInFlightLetsItGoOn() {
    int delivered = 0;
    RawDevelopment dev([&](RawDevelopment::Result& r) {
      QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
      ++delivered;
    });
    QSignalSpy idle(&dev, &RawDevelopment::idle);
    vantrel::TIOParams ahead;
    dev.Develop(dng_, ahead);
    vantrel::TIOParams same = ahead;
    same.JPEG_Quality = 50;
    dev.Develop(dng_, same);
    dev.CancelOtherThan(dng_);
    QVERIFY(idle.wait(20000));
    QCOMPARE(dev.StartedCount(), 1);
    QCOMPARE(delivered, 1);

    dev.Develop(dng_, ahead);
    dev.CancelOtherThan(dir_.filePath(QStringLiteral("other.dng")));
    QVERIFY(idle.wait(20000));
    QTest::qWait(20);
    QCOMPARE(delivered, 1);
    QVERIFY(!dev.Busy());
  }

  void cancelDeliversNothing() {
    int delivered = 0;
    RawDevelopment dev([&](RawDevelopment::Result&) { ++delivered; });
    QSignalSpy idle(&dev, &RawDevelopment::idle);
    dev.Develop(dng_, vantrel::TIOParams());
    dev.Cancel();
    QVERIFY(idle.wait(20000));
    QTest::qWait(20);
    QCOMPARE(delivered, 0);
    QVERIFY(!dev.Busy());
  }

  void aFailureArrivesAsItsMessage() {
    std::vector<RawDevelopment::Result> got;
    RawDevelopment dev([&](RawDevelopment::Result& r) { got.push_back(std::move(r)); });
    QSignalSpy idle(&dev, &RawDevelopment::idle);
    dev.Develop(dir_.filePath(QStringLiteral("missing.nef")), vantrel::TIOParams());
    QVERIFY(idle.wait(20000));
    QCOMPARE(got.size(), size_t{1});
    QCOMPARE(got[0].error, QStringLiteral("This image could not be loaded."));
  }

  void destroyedWhileDevelopingWaitsForTheWorker() {
    int delivered = 0;
    {
      RawDevelopment dev([&](RawDevelopment::Result&) { ++delivered; });
      dev.Develop(dng_, vantrel::TIOParams());
    }
    QTest::qWait(50);
    QCOMPARE(delivered, 0);
  }

 private:
  QTemporaryDir dir_;
  QString dng_;
};

QTEST_MAIN(TestRawDevelopment)
#include "test_raw_development.moc"
