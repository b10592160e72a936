#include <QtTest/QtTest>

#include "app/shell/main_window.h"

class TestMainWindow : public QObject {
  Q_OBJECT
 private slots:
  void showsTitleAndCloses() {
    vantrel::app::MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Vantrel 1.0"));
    QVERIFY(window.close());
  }
};

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
