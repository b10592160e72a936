#pragma once
// What the export needs of the window, taken from the composed window. The export knows no
// window; the program (main.cpp) and the export's tests hand it these parts alike.
#include <functional>
#include <utility>
#include <vector>

#include "app/export/export_marked.h"
#include "app/shell/main_window.h"

namespace vantrel::app {

inline ExportWindowParts ExportPartsOf(MainWindow& window) {
  ExportWindowParts parts;
  parts.window = &window;
  parts.thumbs = window.Browser().Thumbnails();
  parts.strip = window.Browser().Strip();
  parts.view = window.View();
  parts.session = &window.Session();
  parts.status = window.Status();
  parts.cache = &window.Prefetch();
  parts.appData = window.Paths().appData;
  parts.editStore = window.Paths().EditStoreFolder();
  parts.setReadAheadOrder = [&window](std::function<std::vector<int>(int)> next) {
    window.SetPrefetchOrder(std::move(next));
  };
  parts.recentFolder = [&window] { return window.RecentSaveFolder(); };
  parts.remember = [&window](const QString& folder, const QString& extension) {
    window.SetRecentSaveFolder(folder);
    window.SetRecentExtension(extension);
    window.SaveSettingsInRegistry();
  };
  return parts;
}

}  // namespace vantrel::app
