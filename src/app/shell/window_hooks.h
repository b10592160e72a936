#pragma once
// Work that other parts of the program attach to commands of the main window (the export, the
// information windows, the update check): they get these hooks, never the window.
#include <functional>

namespace vantrel::app {

struct WindowHooks {
  std::function<void()> exportMarked;  // Ctrl+Alt+E
  std::function<void()> showChannels;
  std::function<void()> showHistogram;
  std::function<void()> showImageInfo;
  std::function<void()> checkForUpdates;
};

}  // namespace vantrel::app
