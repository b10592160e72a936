/*
 * Keeps recently shown folders newest first, at most kMaxFolders of them, loaded from an INI
 * settings file when constructed and written back on every Add or Clear. RecentFoldersMenu reads
 * that list through a pointer it does not own and rebuilds its actions whenever it is about to
 * show, so each action opens the path it captured at that fill.
 */
#include "app/browser/recent_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "app/i18n/translated_message.h"

namespace vantrel::app {

RecentFolders::RecentFolders(QString settingsFile) : settingsFile_(std::move(settingsFile)) {
  // With no settings file the list stays empty, and no QSettings object is created just to read
  // it.
  if (!QFileInfo::exists(settingsFile_)) return;
  const QSettings s(settingsFile_, QSettings::IniFormat);
  for (const QString& f : s.value(QString::fromLatin1(kSettingName)).toStringList())
    if (!f.isEmpty() && !folders_.contains(f) && folders_.size() < kMaxFolders) folders_ << f;
}

void RecentFolders::Add(const QString& folder) {
  const QString clean = QDir::cleanPath(folder);
  // Cleaning first makes "/a/b/" and "/a/b" one entry; re-adding the newest folder returns without
  // writing.
  if (clean.isEmpty() || (!folders_.isEmpty() && folders_.first() == clean)) return;
  folders_.removeAll(clean);
  folders_.prepend(clean);
  while (folders_.size() > kMaxFolders) folders_.removeLast();
  Save();
}

void RecentFolders::Clear() {
  folders_.clear();
  Save();
}

void RecentFolders::Save() const {
  // An empty file name keeps the list in memory only.
  if (settingsFile_.isEmpty()) return;
  // Creates the settings folder if needed, so the first save works.
  QDir().mkpath(QFileInfo(settingsFile_).absolutePath());
  QSettings s(settingsFile_, QSettings::IniFormat);
  s.setValue(QString::fromLatin1(kSettingName), folders_);
  s.sync();  // like every setting, a failure to write is not reported
}

RecentFoldersMenu::RecentFoldersMenu(RecentFolders* folders, std::function<void(const QString&)> open,
                                     QWidget* parent)
    : QMenu(parent), folders_(folders), open_(std::move(open)) {
  setObjectName(QStringLiteral("menuRecentFolders"));
  Translate();
  connect(this, &QMenu::aboutToShow, this, &RecentFoldersMenu::Fill);
  Fill();
}

void RecentFoldersMenu::Translate() {
  setTitle(Tr("Recent Folders"));
  // Fill() creates the translated "Clear" entry, so a language change needs a refill.
  Fill();
}

void RecentFoldersMenu::Fill() {
  clear();
  int n = 0;
  for (const QString& folder : folders_->Folders()) {
    // Numbered 1..9 and 0 for the keyboard, as recent-file menus are.
    const QString label = QStringLiteral("&%1  %2").arg((++n) % 10).arg(QDir::toNativeSeparators(folder));
    QAction* a = addAction(label);
    a->setData(folder);
    a->setEnabled(QFileInfo(folder).isDir());
    connect(a, &QAction::triggered, this, [this, folder] { open_(folder); });
  }
  if (n > 0) addSeparator();
  QAction* clearAction = addAction(Tr("Clear"));
  clearAction->setObjectName(QStringLiteral("ActionClearRecentFolders"));
  clearAction->setEnabled(n > 0);
  connect(clearAction, &QAction::triggered, this, [this] {
    folders_->Clear();
    // Refilled at once so the open menu shows the empty list and a disabled "Clear".
    Fill();
  });
}

}  // namespace vantrel::app
