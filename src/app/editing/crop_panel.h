#pragma once
// The "Crop" panel: the four read-only margin boxes (declared rows), the frame's aspect choice
// and "Select...". Selecting clears the margins, shows the photo uncropped, and lets the user draw
// a frame on the view (starting as the whole picture, locked to the chosen aspect); ENTER turns the
// frame into margins of the full-resolution photo, ESC drops it. Photo editors offer more aspects
// than the displayed picture's own, so the drop-down adds "Free", 1:1, 4:3, 3:2, 16:9 and their
// portrait forms after "Original" (the default).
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
  bool CancelSelection();
  // The information message is shown once per run of the program; tests reset it.
  static void ResetFirstTimeMessage();

 private:
  void AspectChanged();
  QComboBox* aspect_;
  QPushButton* select_;
};

}  // namespace vantrel::app
