/*
 * Works out where this user's files live and runs the start-up steps that come before any window:
 * the update address, the Fusion style with a dark palette, the language choice and translation
 * load, the application data folder, and a temporary folder for this process. The temporary folder
 * is cached in a file-level string: AppTempFolder fills it and CleanAppTempFolder empties it.
 * DefaultShellPaths reads QCoreApplication::applicationDirPath, so the application object must
 * already exist when it is called.
 */
#include "app/shell/app_paths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPalette>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleFactory>

#include "app/i18n/translated_message.h"
#include "core/i18n/translation.h"
#include "core/version.h"

namespace vantrel::app {
namespace {

// Empty until AppTempFolder first creates the folder, and empty again after CleanAppTempFolder; an
// empty value is what makes the next call create the folder.
QString gTempFolder;

// Takes the low byte as red, the next as green and the third as blue, and ignores the top byte.
// For example, 0x00242220 gives red 0x20, green 0x22 and blue 0x24.
QColor FromTColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

// Every samples path hangs under this one, so ColorsFolder and EditStoreFolder move along with the
// documents folder.
QString ShellPaths::SamplesFolder() const {
  return QDir(documents).filePath(QString::fromLatin1(kApplicationTitle));
}
QString ShellPaths::ColorsFolder() const { return QDir(SamplesFolder()).filePath(QStringLiteral("colors")); }
QString ShellPaths::EditStoreFolder() const { return QDir(SamplesFolder()).filePath(QStringLiteral("NDE")); }

QString UpdateBaseUrl(const ShellPaths& paths) {
  // The first non-empty source wins: the environment, then the settings file (read only when it
  // exists), then the built-in default. The loop that follows then chops every trailing slash, so
  // "a//" becomes "a" and callers can always append "/page".
  QString base = qEnvironmentVariable("VANTREL_UPDATE_URL");
  if (base.isEmpty() && QFileInfo::exists(paths.settingsFile))
    base = QSettings(paths.settingsFile, QSettings::IniFormat).value(QStringLiteral("UpdateBaseUrl")).toString();
  if (base.isEmpty()) base = QString::fromLatin1(kDefaultUpdateBaseUrl);
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base;
}

ShellPaths DefaultShellPaths() {
  ShellPaths p;
  const QString title = QString::fromLatin1(kApplicationTitle);
  // The result has the form <config>/<title>/<title>.conf, so the settings sit in a folder named
  // after the program.
  p.settingsFile = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                       .filePath(title + QLatin1Char('/') + title + QStringLiteral(".conf"));
  p.appData = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(title);
  p.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  p.pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  p.temp = QDir::tempPath();
  // Two candidates, both relative to the executable: one beside it and one under the installed
  // share folder.
  const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("transl.dt"));
  const QString installed = QDir(QCoreApplication::applicationDirPath())
                                .filePath(QStringLiteral("../share/vantrel/transl.dt"));
  // The copy beside the executable wins whenever it exists, and also when neither file exists, so
  // a missing table still yields a path. The installed copy is used only when it alone exists, and
  // its canonical path removes the "..".
  p.translationFile = QFileInfo::exists(beside) || !QFileInfo::exists(installed)
                          ? beside
                          : QFileInfo(installed).canonicalFilePath();
  return p;
}

void ApplyVisualStyle(QApplication& app) {
  QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
  // Without the Fusion style the palette is not applied either: the program keeps the platform's
  // look.
  if (!fusion) return;  // ignored, as any failure of the style
  app.setStyle(fusion);
  // The window colours of the program: window and title 0x00242220, separators 0x00606060,
  // zoom box 0x00363636 with text 0x00F3F3F3.
  const QColor window = FromTColor(0x00242220);
  // These colours go through FromTColor, so they are written with blue in the high byte; the
  // Highlight and Link colours further down are given directly as red, green and blue.
  const QColor base = FromTColor(0x00363636);
  const QColor text = FromTColor(0x00F3F3F3);
  const QColor button = FromTColor(0x004D4844);
  const QColor hover = FromTColor(0x006B6B6B);
  QPalette pal;
  pal.setColor(QPalette::Window, window);
  pal.setColor(QPalette::WindowText, text);
  pal.setColor(QPalette::Base, base);
  pal.setColor(QPalette::AlternateBase, window);
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::Button, button);
  pal.setColor(QPalette::ButtonText, text);
  pal.setColor(QPalette::ToolTipBase, base);
  pal.setColor(QPalette::ToolTipText, text);
  pal.setColor(QPalette::PlaceholderText, hover);
  pal.setColor(QPalette::Highlight, QColor(0x4A, 0x6E, 0x9A));
  pal.setColor(QPalette::HighlightedText, Qt::white);
  pal.setColor(QPalette::Light, hover);
  pal.setColor(QPalette::Midlight, hover);
  pal.setColor(QPalette::Mid, FromTColor(0x00606060));
  pal.setColor(QPalette::Dark, FromTColor(0x00181716));
  pal.setColor(QPalette::Shadow, Qt::black);
  pal.setColor(QPalette::Link, QColor(0x6C, 0xA8, 0xE8));
  // Disabled text in all three text roles turns grey, and a disabled input's Base falls back to
  // the window colour, so disabled controls read as switched off against the dark background.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    pal.setColor(QPalette::Disabled, role, FromTColor(0x00808080));
  pal.setColor(QPalette::Disabled, QPalette::Base, window);
  app.setPalette(pal);
}

QString SystemLanguageCode() {
  // The Windows primary language numbers the table of codes is written for.
  int number = 9;
  // Each listed system language is mapped to a number that DefaultLanguageCodeFor turns into a
  // code. Any other language keeps the starting value 9.
  switch (QLocale::system().language()) {
    case QLocale::Arabic: number = 1; break;
    case QLocale::Chinese: number = 4; break;
    case QLocale::Czech: number = 5; break;
    case QLocale::German: number = 7; break;
    case QLocale::Greek: number = 8; break;
    case QLocale::Spanish: number = 10; break;
    case QLocale::French: number = 12; break;
    case QLocale::Hungarian: number = 14; break;
    case QLocale::Italian: number = 16; break;
    case QLocale::Japanese: number = 17; break;
    case QLocale::Korean: number = 18; break;
    case QLocale::Dutch: number = 19; break;
    case QLocale::Polish: number = 21; break;
    case QLocale::Portuguese: number = 22; break;
    case QLocale::Turkish: number = 31; break;
    default: break;
  }
  return QString::fromStdString(DefaultLanguageCodeFor(number));
}

void LoadTranslation(const ShellPaths& paths) {
  TranslationTable& table = GlobalTranslation();
  // The system's language is only the fallback: a stored "CurrentLanguage" key replaces it, even
  // when that stored value is empty.
  QString code = SystemLanguageCode();
  if (QFileInfo::exists(paths.settingsFile)) {
    QSettings settings(paths.settingsFile, QSettings::IniFormat);
    if (settings.contains(QStringLiteral("CurrentLanguage")))
      code = settings.value(QStringLiteral("CurrentLanguage")).toString();
  }
  // The current code is set before the file is loaded, so the table can select that language while
  // it reads.
  table.SetCurrentCode(code.toStdString());
  table.LoadFromFile(paths.translationFile.toStdString());
}

bool EnsureAppDataFolder(const ShellPaths& paths, bool showMessage) {
  bool ok = false;
  try {
    // mkpath can report success for a path that is not a folder, so isDir confirms it. The catch
    // turns any exception into a plain failure.
    ok = QDir().mkpath(paths.appData) && QFileInfo(paths.appData).isDir();
  } catch (...) {
    ok = false;
  }
  // With showMessage false the caller gets only the result, which suits runs without a screen.
  if (!ok && showMessage) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kApplicationTitle),
                    Tr("Unable to create directory:") + QLatin1Char('\n') + paths.appData,
                    QMessageBox::Ok);
    box.exec();
  }
  return ok;
}

QString AppTempFolder() {
  // The folder name includes the process id, so two running copies never share a temporary folder.
  if (gTempFolder.isEmpty()) {
    const QString name = QStringLiteral("vantrel-%1").arg(QCoreApplication::applicationPid());
    QDir temp(QDir::tempPath());
    // If mkpath fails, the cache stays empty: this call returns an empty string and the next call
    // tries again.
    if (temp.mkpath(name)) gTempFolder = temp.filePath(name);
  }
  return gTempFolder;
}

void CleanAppTempFolder() {
  // Nothing to remove if the folder was never made. The clear below lets a later AppTempFolder
  // call create a fresh one.
  if (gTempFolder.isEmpty()) return;
  QDir(gTempFolder).removeRecursively();  // failures (a file in use) are ignored
  gTempFolder.clear();
}

}  // namespace vantrel::app
