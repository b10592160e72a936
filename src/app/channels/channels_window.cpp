/*
 * Builds the Channels dialog and turns the main view's current image into channel displays. The
 * constructor places an ImageView beside a fixed-width column that holds three mode buttons, the
 * red, green and blue check boxes, radio columns for the CMYK and HSV components, and the fit,
 * 100% and close buttons, and it connects each control to a display call. Each display gets a
 * fresh BGR24 copy through the source callback, builds the channel image from it and writes that
 * image into the view's bitmap. Prepare, or ShowModal, which calls it, loads and fits the copy
 * before the first display. EnableForMode keeps only the current mode's controls enabled.
 */
#include "app/channels/channels_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/i18n/translated_message.h"
#include "app/view/image_view.h"
#include "core/info/channels.h"

namespace vantrel::app {

namespace {

// Untranslated captions, indexed like the check boxes and the button ids, so a caption's position
// is the channel index that the display passes on.
const char* const kRGBNames[] = {"Red", "Green", "Blue"};
const char* const kCMYKNames[] = {"Cyan", "Magenta", "Yellow", "Black"};
const char* const kHSVNames[] = {"Hue", "Saturation", "Value"};

// A frameless column of radio buttons, indented under its mode; the first one selected.
QButtonGroup* RadioColumn(QWidget* parent, QVBoxLayout* into, int count) {
  // Buttons get ids 0 to count-1 in order, so checkedId() is the component index; the group is
  // exclusive by default, so once button 0 is checked exactly one stays checked.
  auto* group = new QButtonGroup(parent);
  for (int i = 0; i < count; ++i) {
    auto* b = new QRadioButton(parent);
    b->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    // The 18-pixel left margin indents the button under its mode button, the same indent the RGB
    // check boxes get.
    row->setContentsMargins(18, 0, 0, 0);
    row->addWidget(b);
    into->addLayout(row);
    group->addButton(b, i);
  }
  group->button(0)->setChecked(true);
  return group;
}

}  // namespace

// The flags give a title bar with a system menu, a close button and a maximize button, but no
// minimize button.
ChannelsWindow::ChannelsWindow(std::function<const TIEBitmap*()> source, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      source_(std::move(source)) {
  setObjectName(QStringLiteral("ChannelsForm"));
  QFont f(QStringLiteral("Segoe UI"));
  f.setPointSize(9);
  setFont(f);
  resize(1117, 644);

  view_ = new ImageView(this);
  view_->setObjectName(QStringLiteral("ImageEnView1"));
  view_->SetMouseTool(ImageView::MouseTool::Scroll);

  auto* column = new QWidget(this);
  column->setFixedWidth(185);
  auto* c = new QVBoxLayout(column);
  rbRGB_ = new QRadioButton(column);
  rbRGB_->setObjectName(QStringLiteral("rbRGB"));
  c->addWidget(rbRGB_);
  for (int i = 0; i < 3; ++i) {
    chkRGB_[i] = new QCheckBox(column);
    // All three channels start checked, so the first RGB display includes every channel.
    chkRGB_[i]->setChecked(true);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(18, 0, 0, 0);
    row->addWidget(chkRGB_[i]);
    c->addLayout(row);
    // A box click redraws at once; RGBDisplay returns early when another mode is selected.
    connect(chkRGB_[i], &QCheckBox::clicked, this, [this] { RGBDisplay(); });
  }
  c->addSpacing(8);
  rbCMYK_ = new QRadioButton(column);
  rbCMYK_->setObjectName(QStringLiteral("rbCMYK"));
  c->addWidget(rbCMYK_);
  grpCMYK_ = RadioColumn(column, c, 4);
  c->addSpacing(8);
  rbHSV_ = new QRadioButton(column);
  rbHSV_->setObjectName(QStringLiteral("rbHSV"));
  c->addWidget(rbHSV_);
  grpHSV_ = RadioColumn(column, c, 3);
  c->addStretch(1);
  btnFit_ = new QPushButton(column);
  btn100_ = new QPushButton(column);
  btnClose_ = new QPushButton(column);
  for (QPushButton* b : {btnFit_, btn100_, btnClose_}) {
    // Without auto-default, a focused button does not become the dialog's default, so ENTER does
    // not click it.
    b->setAutoDefault(false);
    c->addWidget(b, 0, Qt::AlignRight);
  }
  // The component radios share the same parent widget and would otherwise be auto-exclusive with
  // the mode buttons; this group keeps the three modes exclusive only among themselves.
  auto* modes = new QButtonGroup(this);
  modes->addButton(rbRGB_);
  modes->addButton(rbCMYK_);
  modes->addButton(rbHSV_);
  rbRGB_->setChecked(true);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_, 1);
  layout->addWidget(column);

  // Switching mode first enables the new mode's controls, then redraws with the channel choice
  // that mode has kept.
  for (QRadioButton* rb : {rbRGB_, rbCMYK_, rbHSV_})
    connect(rb, &QRadioButton::clicked, this, [this] {
      EnableForMode();
      RunDisplay();
    });
  // The id is unused because each display reads checkedId() itself.
  connect(grpCMYK_, &QButtonGroup::idClicked, this, [this](int) { CMYKDisplay(); });
  connect(grpHSV_, &QButtonGroup::idClicked, this, [this](int) { HSVDisplay(); });
  connect(btnFit_, &QPushButton::clicked, view_, &ImageView::Fit);
  connect(btn100_, &QPushButton::clicked, this, [this] { view_->SetZoom(100); });
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);
  // Only the RGB boxes end up enabled, since RGB was just checked; Prepare sets the texts again
  // before each showing.
  EnableForMode();
  TranslateTexts();
}

void ChannelsWindow::TranslateTexts() {
  setWindowTitle(Tr("Channels"));
  rbRGB_->setText(Tr("RGB Channels"));
  rbCMYK_->setText(Tr("CMYK Channels"));
  rbHSV_->setText(Tr("HSV Channels"));
  for (int i = 0; i < 3; ++i) chkRGB_[i]->setText(Tr(kRGBNames[i]));
  for (int i = 0; i < 4; ++i) grpCMYK_->button(i)->setText(Tr(kCMYKNames[i]));
  for (int i = 0; i < 3; ++i) grpHSV_->button(i)->setText(Tr(kHSVNames[i]));
  btnFit_->setText(Tr("Fit to Window"));
  btn100_->setText(Tr("Zoom 100%"));
  btnClose_->setText(Tr("Close"));
}

// RGB is the fallback when neither CMYK nor HSV is checked.
ChannelsWindow::Mode ChannelsWindow::CurrentMode() const {
  if (rbCMYK_->isChecked()) return Mode::CMYK;
  if (rbHSV_->isChecked()) return Mode::HSV;
  return Mode::RGB;
}

QRadioButton* ChannelsWindow::ModeButton(Mode mode) const {
  return mode == Mode::CMYK ? rbCMYK_ : mode == Mode::HSV ? rbHSV_ : rbRGB_;
}

// setChecked emits no clicked signal, so the enabling and the display that a click would trigger
// are called here directly.
void ChannelsWindow::SelectMode(Mode mode) {
  ModeButton(mode)->setChecked(true);
  EnableForMode();
  RunDisplay();
}

void ChannelsWindow::EnableForMode() {
  const Mode mode = CurrentMode();
  for (QCheckBox* b : chkRGB_) b->setEnabled(mode == Mode::RGB);
  for (QAbstractButton* b : grpCMYK_->buttons()) b->setEnabled(mode == Mode::CMYK);
  for (QAbstractButton* b : grpHSV_->buttons()) b->setEnabled(mode == Mode::HSV);
}

void ChannelsWindow::Prepare() {
  TranslateTexts();
  // The unfiltered copy is loaded and fitted before RunDisplay swaps in the channel pixels, so the
  // display appears at the fitted zoom.
  view_->SetAutoFit(true);
  view_->SetBitmap(FreshCopy());
  view_->Fit();
  RunDisplay();
}

// Fitting needs the view's final size, which its viewport has only once the shown window's
// layout has run: fit again right after the show.
void ChannelsWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  QTimer::singleShot(0, view_, &ImageView::Fit);
}

int ChannelsWindow::ShowModal() {
  Prepare();
  // exec() blocks until the dialog closes and returns its result code.
  return exec();
}

void ChannelsWindow::RunDisplay() {
  switch (CurrentMode()) {
    case Mode::RGB: RGBDisplay(); break;
    case Mode::CMYK: CMYKDisplay(); break;
    case Mode::HSV: HSVDisplay(); break;
  }
}

TIEBitmap ChannelsWindow::FreshCopy() const {
  // A missing callback is treated like a null image.
  const TIEBitmap* image = source_ ? source_() : nullptr;
  // For null or empty input every display starts from an empty, default-constructed bitmap.
  if (!image || image->Empty()) return {};
  // BGR24 images are copied unchanged and other formats are converted, so every channel function
  // receives 24-bit BGR input.
  return image->Format() == PixelFormat::BGR24 ? *image : image->ToBGR24();
}

// Each display replaces the view's pixels without moving the zoom or the scroll position.
void ChannelsWindow::RGBDisplay() {
  if (CurrentMode() != Mode::RGB) return;
  const TIEBitmap copy = FreshCopy();
  // Box indices 0, 1 and 2 are red, green and blue, matching kRGBNames.
  view_->Bitmap() = RGBChannelsImage(copy, chkRGB_[0]->isChecked(), chkRGB_[1]->isChecked(), chkRGB_[2]->isChecked());
  view_->ImageChanged();
}

void ChannelsWindow::CMYKDisplay() {
  const TIEBitmap copy = FreshCopy();
  // checkedId() is 0 to 3 in kCMYKNames order; the split uses the default CMYK transform.
  view_->Bitmap() = CMYKChannelImage(copy, grpCMYK_->checkedId(), DefaultCMYKTransform());
  view_->ImageChanged();
}

void ChannelsWindow::HSVDisplay() {
  const TIEBitmap copy = FreshCopy();
  // checkedId() is 0 to 2: hue, saturation, value.
  view_->Bitmap() = HSVChannelImage(copy, grpHSV_->checkedId());
  view_->ImageChanged();
}

}  // namespace vantrel::app
