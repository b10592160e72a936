#pragma once
// The "Channels" window: the open photo split into colour channels - any combination of red,
// green and blue, one CMYK component or one HSV component, each single component as a grey
// image. It works on its own copy of the main view's image, made anew for every display.
// Made once; the chosen mode and items stay between showings.
#include <QDialog>
#include <functional>

#include "core/image/bitmap.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QRadioButton;

namespace vantrel::app {

class ImageView;

class ChannelsWindow : public QDialog {
  Q_OBJECT
 public:
  enum class Mode { RGB, CMYK, HSV };

  // `source` gives the main view's current image (null or empty: nothing to show).
  explicit ChannelsWindow(std::function<const TIEBitmap*()> source, QWidget* parent = nullptr);

  // The show sequence without waiting: captions, the view's settings, a fresh copy of the
  // image, fit, then the display of the selected mode.
  void Prepare();
  // Prepare, then wait until the window closes (modal).
  int ShowModal();

  Mode CurrentMode() const;
  void SelectMode(Mode mode);  // as clicking the mode's radio button
  // Runs the display of the selected mode on a fresh copy.
  void RunDisplay();

  ImageView* View() const { return view_; }
  QRadioButton* ModeButton(Mode mode) const;
  QCheckBox* ChannelBox(int index) const { return chkRGB_[index]; }  // 0 red, 1 green, 2 blue
  QButtonGroup* CMYKGroup() const { return grpCMYK_; }
  QButtonGroup* HSVGroup() const { return grpHSV_; }
  QPushButton* FitButton() const { return btnFit_; }
  QPushButton* Zoom100Button() const { return btn100_; }
  QPushButton* CloseButton() const { return btnClose_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void TranslateTexts();
  void EnableForMode();
  void RGBDisplay();
  void CMYKDisplay();
  void HSVDisplay();
  TIEBitmap FreshCopy() const;

  std::function<const TIEBitmap*()> source_;
  ImageView* view_ = nullptr;
  QRadioButton* rbRGB_ = nullptr;
  QRadioButton* rbCMYK_ = nullptr;
  QRadioButton* rbHSV_ = nullptr;
  QCheckBox* chkRGB_[3] = {nullptr, nullptr, nullptr};
  QButtonGroup* grpCMYK_ = nullptr;
  QButtonGroup* grpHSV_ = nullptr;
  QPushButton* btnFit_ = nullptr;
  QPushButton* btn100_ = nullptr;
  QPushButton* btnClose_ = nullptr;
};

}  // namespace vantrel::app
