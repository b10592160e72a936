#pragma once
// File > Recent Folders: the last ten folders shown in the browser, newest first, kept in the
// settings file as "RecentFolders", and a "Clear" entry that empties the list.
#include <QMenu>
#include <QString>
#include <QStringList>
#include <functional>

namespace vantrel::app {

class RecentFolders {
 public:
  static constexpr int kMaxFolders = 10;
  static constexpr const char* kSettingName = "RecentFolders";

  explicit RecentFolders(QString settingsFile);

  const QStringList& Folders() const { return folders_; }
  // Puts `folder` first (moving it when it is already listed) and stores the list.
  void Add(const QString& folder);
  void Clear();

 private:
  void Save() const;
  QString settingsFile_;
  QStringList folders_;
};

// The submenu: one entry per folder (folders that no longer exist are shown disabled), a
// separator and "Clear". Filled anew each time it opens, so it needs no refreshing.
class RecentFoldersMenu : public QMenu {
  Q_OBJECT
 public:
  RecentFoldersMenu(RecentFolders* folders, std::function<void(const QString&)> open, QWidget* parent);
  // Sets the texts in the current language.
  void Translate();

 private:
  void Fill();
  RecentFolders* folders_;
  std::function<void(const QString&)> open_;
};

}  // namespace vantrel::app
