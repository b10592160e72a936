#pragma once
// Attaches the information tools to the main window's commands: the image information window
// and the channels window (made once, here), and the histogram window (made for an opening
// that finds none open, a child of the main window, freed when it closes).
#include "app/shell/window_hooks.h"

class QWidget;

namespace vantrel::app {

class EditSession;
class ImageView;
class ImageInfoWindow;
class ChannelsWindow;

struct InformationTools {
  ImageInfoWindow* info = nullptr;
  ChannelsWindow* channels = nullptr;
};

// `parent` is the main window (the windows' parent); `view` and `session` are its photo.
InformationTools AttachInformationTools(WindowHooks& hooks, EditSession& session, ImageView* view, QWidget* parent);

}  // namespace vantrel::app
