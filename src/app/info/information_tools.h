#pragma once
// Attaches the information tools to the main window's commands: the image information window
// and the channels window (made once, here), and the histogram window (made for an opening
// that finds none open, a child of the main window, freed when it closes).
namespace vantrel::app {

class MainWindow;
class ImageInfoWindow;
class ChannelsWindow;

struct InformationTools {
  ImageInfoWindow* info = nullptr;
  ChannelsWindow* channels = nullptr;
};

InformationTools AttachInformationTools(MainWindow& window);

}  // namespace vantrel::app
