#pragma once
// Shared by the GUI tests: a sandbox of the user's folders, generated photo folders, and closing
// modal message boxes that a step under test shows.
#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <initializer_list>
#include <utility>

#include "app/shell/app_paths.h"

namespace vantrel::test {

// Settings, application data, documents and pictures inside one temporary folder.
struct Sandbox {
  QTemporaryDir dir;
  app::ShellPaths paths;
  Sandbox() {
    const QString root = dir.path();
    paths.settingsFile = root + QStringLiteral("/config/Vantrel/Vantrel.conf");
    paths.appData = root + QStringLiteral("/data/Vantrel");
    paths.documents = root + QStringLiteral("/Documents");
    paths.pictures = root + QStringLiteral("/Pictures");
    paths.temp = root + QStringLiteral("/tmp");
    paths.translationFile = QStringLiteral(VANTREL_SOURCE_DIR "/data/transl.dt");
    QDir().mkpath(paths.documents);
    QDir().mkpath(paths.pictures);
  }
  // Writes settings as a previous run of the program would have left them.
  void StoreSettings(std::initializer_list<std::pair<const char*, QVariant>> values) const {
    QDir().mkpath(QFileInfo(paths.settingsFile).absolutePath());
    QSettings s(paths.settingsFile, QSettings::IniFormat);
    for (const auto& [name, value] : values) s.setValue(QString::fromLatin1(name), value);
  }
  QString Folder(const QString& name) const {
    const QString p = dir.path() + QLatin1Char('/') + name;
    QDir().mkpath(p);
    return p;
  }
};

// A small photo with a colour that depends on `seed`.
inline QImage MakePhoto(int w, int h, int seed) {
  QImage image(w, h, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 200, 220));
  g.setColorAt(1, QColor::fromHsv((seed * 47 + 120) % 360, 180, 90));
  p.fillRect(image.rect(), g);
  return image;
}

inline void WritePhoto(const QString& path, int w = 64, int h = 48, int seed = 0) {
  const QByteArray format = path.endsWith(QStringLiteral(".png")) ? "PNG" : "JPEG";
  MakePhoto(w, h, seed).save(path, format.constData());
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
}

// Closes every modal box that appears while `body` runs; returns their texts.
template <typename Body>
QStringList CloseModalBoxes(Body body) {
  QStringList texts;
  QTimer timer;
  timer.setInterval(20);
  QObject::connect(&timer, &QTimer::timeout, [&texts] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      texts << box->text();
      box->done(QMessageBox::Ok);
    }
  });
  timer.start();
  body();
  return texts;
}

}  // namespace vantrel::test
