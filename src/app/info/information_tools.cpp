#include "app/info/information_tools.h"

#include "app/channels/channels_window.h"
#include "app/histogram/histogram_window.h"
#include "app/info/image_info_window.h"
#include "app/shell/main_window.h"
#include "app/view/image_view.h"

namespace vantrel::app {

InformationTools AttachInformationTools(MainWindow& window) {
  InformationTools tools;
  MainWindow* main = &window;
  ImageInfoWindow::Source source;
  source.path = [main] { return main->Session().FileName(); };
  source.params = [main]() -> const TIOParams& { return main->Session().IOParams(); };
  source.view = main->View();
  tools.info = new ImageInfoWindow(std::move(source), main);
  tools.channels = new ChannelsWindow([main]() -> const TIEBitmap* { return &main->View()->Bitmap(); }, main);

  ImageInfoWindow* info = tools.info;
  ChannelsWindow* channels = tools.channels;
  window.hooks().showImageInfo = [info] { info->ShowInfo(); };
  window.hooks().showChannels = [channels] { channels->ShowModal(); };
  window.hooks().showHistogram = [main] {
    // One histogram beside the photo: a second command brings the open one forward.
    if (auto* open = main->findChild<HistogramWindow*>()) {
      open->raise();
      open->activateWindow();
      return;
    }
    auto* histogram = new HistogramWindow(main->View(), main);
    histogram->setAttribute(Qt::WA_DeleteOnClose);
    histogram->RefreshFromView();
    histogram->show();
  };
  return tools;
}

}  // namespace vantrel::app
