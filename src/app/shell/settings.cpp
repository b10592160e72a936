/*
 * Reads and writes the shell settings as an INI file through QSettings, one key per field of
 * ShellSettings. A field is read only when its key exists, so a partial file leaves the other
 * fields empty. Writing touches only the fields that hold a value. Colours go through a packed
 * integer with red in the low byte.
 */
#include "app/shell/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace vantrel::app {
namespace {

// These keys are probed to decide whether the file holds any settings at all; the same names are
// then read and written one field at a time.
constexpr const char* kNames[] = {
    "window_x", "window_y", "window_w", "window_h", "window_m", "background_normal",
    "background_fullscreen", "zoomfilter", "CurrentLanguage", "SaveFile_RecentExtension",
    "SaveFile_RecentFolder", "OpenFile_RecentFolder", "StayOnTop", "OpenDialog_LeftWidth",
    "OpenDialog_RightWidth", "OpenDialog_GridHeight", "OpenDialog_Sorting"};

}  // namespace

// Red sits in the low byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33. Alpha is dropped
// in both directions.
QColor FromTColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
uint32_t ToTColor(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

std::optional<ShellSettings> ReadShellSettings(const QString& file) {
  if (!QFileInfo::exists(file)) return std::nullopt;
  QSettings s(file, QSettings::IniFormat);
  bool any = false;
  // A file that exists but holds none of these keys is reported as no settings, just like a
  // missing file.
  for (const char* n : kNames) any = any || s.contains(QString::fromLatin1(n));
  if (!any) return std::nullopt;
  ShellSettings r;
  auto integer = [&](const char* n, std::optional<int>& out) {
    if (s.contains(QString::fromLatin1(n))) out = s.value(QString::fromLatin1(n)).toInt();
  };
  auto text = [&](const char* n, std::optional<QString>& out) {
    if (s.contains(QString::fromLatin1(n))) out = s.value(QString::fromLatin1(n)).toString();
  };
  auto flag = [&](const char* n, std::optional<bool>& out) {
    // Only the integer 1 means true; any other value, including text that does not parse as a
    // number, reads as false.
    if (s.contains(QString::fromLatin1(n))) out = s.value(QString::fromLatin1(n)).toInt() == 1;
  };
  auto colour = [&](const char* n, std::optional<QColor>& out) {
    // The stored int is taken as unsigned before unpacking, and only its low three bytes are used.
    if (s.contains(QString::fromLatin1(n))) out = FromTColor(static_cast<uint32_t>(s.value(QString::fromLatin1(n)).toInt()));
  };
  integer("window_x", r.windowX);
  integer("window_y", r.windowY);
  integer("window_w", r.windowW);
  integer("window_h", r.windowH);
  flag("window_m", r.maximized);
  colour("background_normal", r.backgroundNormal);
  colour("background_fullscreen", r.backgroundFullScreen);
  integer("zoomfilter", r.zoomFilter);
  text("CurrentLanguage", r.language);
  text("SaveFile_RecentExtension", r.saveRecentExtension);
  text("SaveFile_RecentFolder", r.saveRecentFolder);
  text("OpenFile_RecentFolder", r.openRecentFolder);
  flag("StayOnTop", r.stayOnTop);
  integer("OpenDialog_LeftWidth", r.leftWidth);
  integer("OpenDialog_RightWidth", r.rightWidth);
  integer("OpenDialog_GridHeight", r.gridHeight);
  integer("OpenDialog_Sorting", r.sorting);
  return r;
}

void WriteShellSettings(const QString& file, const ShellSettings& v) {
  // Creates the file's folder first, because QSettings cannot write into a directory that does not
  // exist.
  QDir().mkpath(QFileInfo(file).absolutePath());
  QSettings s(file, QSettings::IniFormat);
  auto put = [&](const char* n, const auto& value) {
    // Unset fields are not removed from the file, so an older stored value survives a write that
    // leaves that field empty.
    if (value) s.setValue(QString::fromLatin1(n), *value);
  };
  auto flag = [&](const char* n, const std::optional<bool>& value) {
    if (value) s.setValue(QString::fromLatin1(n), *value ? 1 : 0);
  };
  auto colour = [&](const char* n, const std::optional<QColor>& value) {
    // Stored as a signed int, which always fits the 24-bit value ToTColor produces.
    if (value) s.setValue(QString::fromLatin1(n), static_cast<int>(ToTColor(*value)));
  };
  put("window_x", v.windowX);
  put("window_y", v.windowY);
  put("window_w", v.windowW);
  put("window_h", v.windowH);
  flag("window_m", v.maximized);
  colour("background_normal", v.backgroundNormal);
  colour("background_fullscreen", v.backgroundFullScreen);
  put("zoomfilter", v.zoomFilter);
  put("CurrentLanguage", v.language);
  put("SaveFile_RecentExtension", v.saveRecentExtension);
  put("SaveFile_RecentFolder", v.saveRecentFolder);
  put("OpenFile_RecentFolder", v.openRecentFolder);
  flag("StayOnTop", v.stayOnTop);
  put("OpenDialog_LeftWidth", v.leftWidth);
  put("OpenDialog_RightWidth", v.rightWidth);
  put("OpenDialog_GridHeight", v.gridHeight);
  put("OpenDialog_Sorting", v.sorting);
  s.sync();  // errors are swallowed: nothing is reported
}

}  // namespace vantrel::app
