#pragma once
// The main window's stored settings: the seventeen values of the settings file, read into a
// record of which each value may be missing, and written back whole. The window applies the
// record; this file only knows the names and the forms of the values.
#include <QColor>
#include <QRect>
#include <QString>
#include <optional>

namespace vantrel::app {

struct ShellSettings {
  std::optional<int> windowX, windowY, windowW, windowH;
  std::optional<bool> maximized;
  std::optional<QColor> backgroundNormal, backgroundFullScreen;
  std::optional<int> zoomFilter;
  std::optional<QString> language;
  std::optional<QString> saveRecentExtension, saveRecentFolder, openRecentFolder;
  std::optional<bool> stayOnTop;
  std::optional<int> leftWidth, rightWidth, gridHeight, sorting;
};

// Colours are stored as 0x00BBGGRR.
QColor FromTColor(uint32_t c);
uint32_t ToTColor(const QColor& c);

// The stored values, or nothing when the settings file is missing or holds none of them.
std::optional<ShellSettings> ReadShellSettings(const QString& file);
// Writes every value that is set (the window sets all of them). Errors are swallowed: nothing
// is reported.
void WriteShellSettings(const QString& file, const ShellSettings& settings);

}  // namespace vantrel::app
