#pragma once
// Where the desktop program keeps things, and the start-up steps that come before any window.
#include <QString>

class QApplication;

namespace vantrel::app {

struct ShellPaths {
  QString settingsFile;  // ~/.config/Vantrel/Vantrel.conf
  QString appData;       // ~/.local/share/Vantrel
  QString documents;     // ~/Documents
  QString pictures;      // ~/Pictures
  QString temp;          // the shared temporary folder
  QString translationFile;  // transl.dt beside the executable, else the installed data folder

  QString SamplesFolder() const;    // documents/Vantrel
  QString ColorsFolder() const;     // samples/colors
  QString EditStoreFolder() const;  // samples/NDE
};

inline constexpr const char* kDefaultUpdateBaseUrl = "https://vantrel.example";

// The maker's server, which the About box names and the update check asks: the environment
// variable VANTREL_UPDATE_URL when set, else the setting "UpdateBaseUrl", else
// https://vantrel.example; no trailing "/".
QString UpdateBaseUrl(const ShellPaths& paths);

// The paths of this user (QStandardPaths), computed once QApplication exists.
ShellPaths DefaultShellPaths();

// Fusion with a dark palette built from the window colours; a failure is ignored.
void ApplyVisualStyle(QApplication& app);

// Chooses the language (the stored "CurrentLanguage", else the system's) and loads the table.
// Never fails: a missing or broken table means English.
void LoadTranslation(const ShellPaths& paths);

// The system language as the program's code ("de", "cn", "jp", ... or "en").
QString SystemLanguageCode();

// Makes sure the application data folder exists. On failure shows "Unable to create directory:"
// (translated), a line break and the path, and returns false: the program then ends.
bool EnsureAppDataFolder(const ShellPaths& paths, bool showMessage = true);

// The program's own temporary folder (created on first use) inside the shared one. Only this
// folder is cleaned at close: other programs' working files in the shared folder stay untouched.
QString AppTempFolder();
void CleanAppTempFolder();

}  // namespace vantrel::app
