/*
 * Builds the image information window and the channels window once, as children of the main
 * window, and points the window's show hooks at them; the histogram hook instead makes its window
 * when none is open. Every lambda captures the session, the view, the main window or the made
 * windows by pointer.
 */
#include "app/info/information_tools.h"

#include "app/channels/channels_window.h"
#include "app/histogram/histogram_window.h"
#include "app/info/image_info_window.h"
#include "app/editing/edit_session.h"
#include "app/view/image_view.h"

namespace vantrel::app {

InformationTools AttachInformationTools(WindowHooks& hooks, EditSession& session, ImageView* view, QWidget* main) {
  InformationTools tools;
  EditSession* photo = &session;
  ImageInfoWindow::Source source;
  // The path and the parameter set are read from the session at each call, so the window shows the
  // photo open when it fills, not the one open now.
  source.path = [photo] { return photo->FileName(); };
  source.params = [photo]() -> const TIOParams& { return photo->IOParams(); };
  source.view = view;
  tools.info = new ImageInfoWindow(std::move(source), main);
  tools.channels = new ChannelsWindow([view]() -> const TIEBitmap* { return &view->Bitmap(); }, main);

  ImageInfoWindow* info = tools.info;
  ChannelsWindow* channels = tools.channels;
  hooks.showImageInfo = [info] { info->ShowInfo(); };
  hooks.showChannels = [channels] { channels->ShowModal(); };
  hooks.showHistogram = [main, view] {
    // One histogram beside the photo: a second command brings the open one forward.
    if (auto* open = main->findChild<HistogramWindow*>()) {
      open->raise();
      open->activateWindow();
      return;
    }
    auto* histogram = new HistogramWindow(view, main);
    histogram->setAttribute(Qt::WA_DeleteOnClose);
    histogram->RefreshFromView();
    histogram->show();
  };
  return tools;
}

}  // namespace vantrel::app
