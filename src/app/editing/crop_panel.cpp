/*
 * Drives the crop frame. StartSelection empties the four margin boxes, redraws the view and shows
 * the instruction (as a dialog only the first time in a run, and as the viewport's tooltip each
 * time). It then either shows the frame at once or, while a RAW development is busy, stores the
 * photo's file name in waitingFor_ and sets the mouse tool to None. DevelopmentIdle, run on the
 * developer's idle signal, shows the frame later only if that wait still holds. ApplySelection
 * turns the frame into margins and records an undo step; CancelSelection drops a pending wait
 * before it drops a frame.
 */
#include "app/editing/crop_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/editing/edit_session.h"
#include "app/raw/raw_development.h"
#include "app/i18n/translated_message.h"
#include "app/view/image_view.h"
#include "core/shell/crop_rotate_rules.h"

namespace vantrel::app {
namespace {

// Shared by every CropPanel in the process; StartSelection sets it when it shows the dialog, and
// only ResetFirstTimeMessage clears it.
bool gMessageShown = false;

}  // namespace

void CropPanel::ResetFirstTimeMessage() { gMessageShown = false; }

CropPanel::CropPanel(const PanelDecl& decl, EditSession& session, PanelHost& host, QWidget* parent)
    : PanelSection(decl, session, host, parent) {
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(this);
  label->setObjectName(QStringLiteral("lblCropAspect"));
  aspect_ = new QComboBox(this);
  aspect_->setObjectName(QStringLiteral("cmbCropAspect"));
  // The items keep the index order of CropAspectAt, so currentIndex() can be cast straight to
  // CropAspect in ShowFrame and AspectChanged; TranslateTexts later replaces the captions of items
  // 0 and 1.
  for (int i = 0; i < kCropAspectCount; ++i) aspect_->addItem(QString::fromLatin1(CropAspectAt(i).caption));
  row->addWidget(label);
  row->addWidget(aspect_, 1);
  ExtraLayout()->addLayout(row);
  select_ = new QPushButton(this);
  select_->setObjectName(QStringLiteral("btSelect"));
  ExtraLayout()->addWidget(select_);
  connect(select_, &QPushButton::clicked, this, [this] { StartSelection(); });
  connect(aspect_, &QComboBox::currentIndexChanged, this, [this] { AspectChanged(); });
  connect(session.RawDeveloper(), &RawDevelopment::idle, this, [this] { DevelopmentIdle(); });
  TranslateTexts();
}

void CropPanel::TranslateTexts() {
  PanelSection::TranslateTexts();
  // The label is not kept as a member, so it is found again by the object name the constructor
  // gave it.
  if (auto* label = findChild<QLabel*>(QStringLiteral("lblCropAspect"))) label->setText(Tr("Aspect:"));
  aspect_->setItemText(0, Tr("Original"));
  aspect_->setItemText(1, Tr("Free"));
  select_->setText(Tr("Select") + QStringLiteral("..."));
}

void CropPanel::StartSelection() {
  ImageView* view = Session().View();
  if (!view->HasImage()) return;
  // A wait left over from an earlier press is dropped, so only this press can bring up a frame.
  waitingFor_.clear();
  // The margins back to "0" through their handlers: slot 11 goes off, the preview is uncropped.
  for (int i = 0; i < 4; ++i) Edit(i)->setText(QStringLiteral("0"));
  view->Update();
  const QString message = Tr(kSelectMessage);
  if (!gMessageShown) {
    gMessageShown = true;
    TranslatedMessageDlg(window(), message, MsgType::Information, QMessageBox::Ok);
  }
  view->viewport()->setToolTip(message);
  if (Session().RawDeveloper()->Busy()) {
    // The picture on the screen is not the one the crop will cut: the frame follows it.
    waitingFor_ = Session().FileName();
    // DevelopmentIdle checks for this None tool: if the user picks another tool while waiting, no
    // frame is forced on them.
    view->SetMouseTool(ImageView::MouseTool::None);
    return;
  }
  ShowFrame();
}

void CropPanel::DevelopmentIdle() {
  if (waitingFor_.isEmpty()) return;
  ImageView* view = Session().View();
  // If another photo was opened while waiting, the file names differ and the wait ends without a
  // frame.
  const bool stillWanted = waitingFor_ == Session().FileName() && view->HasImage() &&
                           view->Tool() == ImageView::MouseTool::None;
  // Cleared in every case, so one idle signal ends the wait whether or not the frame is shown.
  waitingFor_.clear();
  if (stillWanted) ShowFrame();
}

void CropPanel::ShowFrame() {
  ImageView* view = Session().View();
  view->SetMouseTool(ImageView::MouseTool::Select);
  const TIEBitmap& b = view->Bitmap();
  // currentIndex() is -1 when nothing is selected; the clamp falls back to item 0.
  const auto aspect = static_cast<CropAspect>(std::max(0, aspect_->currentIndex()));
  view->SetSelectionAspect(CropAspectRatio(aspect, b.Width(), b.Height()));
  const IntRect start = InitialCropFrame(aspect, b.Width(), b.Height());
  view->SetSelection(QRect(start.x, start.y, start.w, start.h));
}

void CropPanel::AspectChanged() {
  // A new aspect applies to the frame being drawn: it starts again from the largest such frame.
  ImageView* view = Session().View();
  // Only a frame already being drawn with the selection tool is restarted; otherwise the new
  // aspect is used at the next ShowFrame.
  if (view->Tool() != ImageView::MouseTool::Select || !view->HasSelection()) return;
  const TIEBitmap& b = view->Bitmap();
  const auto aspect = static_cast<CropAspect>(std::max(0, aspect_->currentIndex()));
  view->SetSelectionAspect(CropAspectRatio(aspect, b.Width(), b.Height()));
  const IntRect start = InitialCropFrame(aspect, b.Width(), b.Height());
  view->SetSelection(QRect(start.x, start.y, start.w, start.h));
}

bool CropPanel::ApplySelection() {
  ImageView* view = Session().View();
  if (!view->HasSelection()) return false;
  const QRect sel = view->Selection();
  // The chain's preview scale goes in with the displayed bitmap's size, so the margins are worked
  // out from the scaled preview.
  const double scale = Session().Chain().GetPreviewScale();
  const CropMargins m = CropMarginsFromSelection(sel.x(), sel.y(), sel.width(), sel.height(), view->Bitmap().Width(),
                                                 view->Bitmap().Height(), scale);
  // Each write runs its handler: slot 11 goes on once a margin is not "0".
  Edit(0)->setText(QString::number(m.left));
  Edit(1)->setText(QString::number(m.top));
  Edit(2)->setText(QString::number(m.right));
  Edit(3)->setText(QString::number(m.bottom));
  // The frame is cleared and the step recorded only after all four margins are written, so the
  // undo step holds the whole crop.
  view->ClearSelection();
  Session().RecordStep();
  return true;
}

bool CropPanel::CancelSelection() {
  ImageView* view = Session().View();
  // This check comes first because no selection exists during a wait, and ESC would otherwise
  // return false and leave the wait running.
  if (WaitingForDevelopment()) {
    waitingFor_.clear();
    return true;
  }
  if (!view->HasSelection()) return false;
  view->ClearSelection();
  return true;
}

}  // namespace vantrel::app
