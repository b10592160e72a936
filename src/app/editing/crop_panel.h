#pragma once
// The "Crop" panel: the four read-only margin boxes (declared rows), the frame's aspect choice
// and "Select...". Selecting clears the margins, shows the photo uncropped, and lets the user draw
// a frame on the view (starting as the whole picture, locked to the chosen aspect); ENTER turns the
// frame into margins of the full-resolution photo, ESC drops it. Photo editors offer more aspects
// than the displayed picture's own, so the drop-down adds "Free", 1:1, 4:3, 3:2, 16:9 and their
// portrait forms after "Original" (the default).
//
// A camera RAW photo shows its embedded preview while its development runs, and a RAW option
// change develops it again. A frame drawn on the preview would be measured in the preview's
// pixels, and the camera's preview need not even frame the sensor's picture the same way (another
// aspect, a few rows more or less), so no scaling could tell where the photographer meant to
// cut. The frame therefore waits for a development in flight and appears on the developed
// picture, the one the crop will cut and the export develops again; a frame already drawn when a
// development replaces the picture is carried over to it (EditSession).
#include "app/editing/panel_section.h"

class QComboBox;
class QPushButton;

namespace vantrel::app {

class CropPanel : public PanelSection {
  Q_OBJECT
 public:
  static constexpr const char* kSelectMessage = "Select crop area and press ENTER to apply, or ESC to cancel";

  CropPanel(const PanelDecl& decl, EditSession& session, PanelHost& host, QWidget* parent = nullptr);

  QComboBox* AspectBox() const { return aspect_; }
  QPushButton* SelectButton() const { return select_; }
  void TranslateTexts() override;

  // btCropClick: the start of a selection.
  void StartSelection();
  // ENTER / ESC while the view has a selection; false when it has none. The window ends crop
  // mode after either (EndCropMode).
  bool ApplySelection();
  // ESC also ends a selection still waiting for a development.
  bool CancelSelection();
  // "Select..." was pressed while a development of the photo was in flight: the frame appears
  // when the developed picture is on the screen.
  bool WaitingForDevelopment() const { return !waitingFor_.isEmpty(); }
  // The information message is shown once per run of the program; tests reset it.
  static void ResetFirstTimeMessage();

 private:
  void AspectChanged();
  // Step 4 of the start: the frame over the whole displayed picture, the selection tool.
  void ShowFrame();
  void DevelopmentIdle();
  QString waitingFor_;  // the photo whose development the frame waits for
  QComboBox* aspect_;
  QPushButton* select_;
};

}  // namespace vantrel::app
