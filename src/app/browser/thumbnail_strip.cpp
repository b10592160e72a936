#include "app/browser/thumbnail_strip.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QHelpEvent>

#include "app/browser/thumbnail_model.h"
#include "core/shell/browser_rules.h"

namespace vantrel::app {
namespace {

constexpr int kCheckSize = 16;
// The strip's row: a gap of 6 before the first thumbnail and 8 between thumbnails. Each item is
// the square thumbnail plus the 8 pixels that follow it, laid out flush; the square is drawn 6
// pixels into its item, so the first gap is 6 and every later one 2 + 6 = 8.
constexpr int kLeftGap = 6;
constexpr int kSpacing = 8;

class ThumbnailDelegate : public QStyledItemDelegate {
 public:
  explicit ThumbnailDelegate(ThumbnailModel* model, QObject* parent)
      : QStyledItemDelegate(parent), model_(model) {}

  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    const int s = model_->ThumbnailSize();
    return {s + kSpacing, s};
  }

  QRect Square(const QRect& item) const { return ThumbnailStrip::SquareOf(item, model_->ThumbnailSize()); }
  static QRect CheckRect(const QRect& cell) { return {cell.left() + 3, cell.top() + 3, kCheckSize, kCheckSize}; }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect cell = Square(option.rect);
    const bool selected = option.state & QStyle::State_Selected;
    const bool hover = option.state & QStyle::State_MouseOver;
    p->fillRect(cell, selected ? QColor(0x4A, 0x6E, 0x9A) : QColor(0x2D, 0x31, 0x34));
    const QImage image = index.data(Qt::DecorationRole).value<QImage>();
    if (!image.isNull()) {
      const QRect inner = cell.adjusted(2, 2, -2, -2);
      const QSize fitted = image.size().scaled(inner.size(), Qt::KeepAspectRatio);
      const QRect target(inner.left() + (inner.width() - fitted.width()) / 2,
                         inner.top() + (inner.height() - fitted.height()) / 2, fitted.width(),
                         fitted.height());
      p->setRenderHint(QPainter::SmoothPixmapTransform, true);
      p->drawImage(target, image);
    } else {
      // Still loading: three dots in the middle of the cell.
      p->save();
      p->setRenderHint(QPainter::Antialiasing, true);
      p->setPen(Qt::NoPen);
      p->setBrush(QColor(0x6B, 0x6B, 0x6B));
      const QPointF c = QRectF(cell).center();
      for (int i = -1; i <= 1; ++i) p->drawEllipse(QPointF(c.x() + i * 7, c.y()), 2.0, 2.0);
      p->restore();
    }
    const bool marked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    if (marked || hover) {
      QStyleOptionButton box;
      box.rect = CheckRect(cell);
      box.state = QStyle::State_Enabled | (marked ? QStyle::State_On : QStyle::State_Off);
      const QWidget* w = option.widget;
      (w ? w->style() : QApplication::style())->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, w);
    }
  }

  // The thumbnail's hint (its file name) stays visible for seven seconds like every other hint.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override {
    if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString hint = index.data(Qt::ToolTipRole).toString();
    if (hint.isEmpty()) {
      QToolTip::hideText();
      return false;
    }
    QToolTip::showText(event->globalPos(), hint, view->viewport(), option.rect, 7000);
    return true;
  }

  bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick) {
      auto* me = static_cast<QMouseEvent*>(event);
      if (CheckRect(Square(option.rect)).contains(me->position().toPoint())) {
        if (event->type() == QEvent::MouseButtonRelease) model_->SetMarked(index.row(), !model_->IsMarked(index.row()));
        return true;
      }
    }
    return false;
  }

 private:
  ThumbnailModel* model_;
};

}  // namespace

ThumbnailStrip::ThumbnailStrip(ThumbnailModel* model, QWidget* parent)
    : QListView(parent), model_(model) {
  setModel(model);
  setItemDelegate(new ThumbnailDelegate(model, this));
  setViewMode(QListView::ListMode);
  setFlow(QListView::LeftToRight);
  setWrapping(false);
  setMovement(QListView::Static);
  setResizeMode(QListView::Fixed);
  setUniformItemSizes(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setSpacing(0);  // the gaps live inside the items (kLeftGap, kSpacing)
  setFrameShape(QFrame::NoFrame);
  setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_Hover, true);
  setObjectName(QStringLiteral("ImagePackFolderMView1"));

  emptyLabel_ = new QLabel(this);
  emptyLabel_->setObjectName(QStringLiteral("lblNoFiles2"));
  emptyLabel_->setText(QStringLiteral("There are no photos here"));
  QFont f = emptyLabel_->font();
  f.setPixelSize(13);
  emptyLabel_->setFont(f);
  emptyLabel_->setStyleSheet(QStringLiteral("color: #939393; background: #2D3134; padding: 4px;"));
  emptyLabel_->adjustSize();

  connect(model_, &ThumbnailModel::contentChanged, this, [this] {
    emptyLabel_->setVisible(model_->Count() == 0);
    ReportVisibleRange();
  });
}

int ThumbnailStrip::SelectedRow() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() : -1;
}

void ThumbnailStrip::SelectRow(int row) {
  if (row < 0 || row >= model_->Count()) return;
  const QModelIndex i = model_->index(row);
  selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
  scrollTo(i);
}

QList<int> ThumbnailStrip::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& i : selectionModel()->selectedIndexes()) rows << i.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

QRect ThumbnailStrip::SquareOf(const QRect& item, int size) {
  return {item.left() + kLeftGap, item.top(), size, size};
}

int ThumbnailStrip::ScrollBarReserve() const {
  const QScrollBar* bar = horizontalScrollBar();
  return std::max(bar->sizeHint().height(), style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar));
}

int ThumbnailStrip::ThumbnailSizeForHeight(int stripHeight) const {
  // The size comes from the strip's whole client height with the scroll bar's height always
  // taken off, shown or not. Were it taken off only while the bar shows, a row that just fits
  // would grow when the bar hides, overflow, bring the bar back, shrink, and so on: each step a
  // resize of the viewport that lays the row out again from inside the previous layout.
  const int client = stripHeight - 2 * frameWidth();
  // Qt lays out in device-independent pixels already; the scale only matters where the toolkit
  // does not (a forced QT_SCALE_FACTOR of 1 with a high-density screen).
  const double scale = 1.0;
  return ThumbnailSizeFor(client, ScrollBarReserve(), scale);
}

void ThumbnailStrip::UpdateThumbnailSize() {
  if (inLayout_) return;  // a layout pass never starts another from inside itself
  const int size = ThumbnailSizeForHeight(height());
  if (size == model_->ThumbnailSize() && iconSize() == QSize(size, size)) return;
  inLayout_ = true;
  model_->SetThumbnailSize(size);
  setIconSize(QSize(size, size));
  ++layoutPasses_;
  doItemsLayout();
  inLayout_ = false;
}

void ThumbnailStrip::PlaceEmptyLabel(int windowClientWidth) {
  windowClientWidth_ = windowClientWidth;
  emptyLabel_->adjustSize();
  // The label centres on the window even though it lives in the strip.
  const QPoint stripInWindow = mapTo(window(), QPoint(0, 0));
  const int left = windowClientWidth / 2 - emptyLabel_->width() / 2 - stripInWindow.x();
  const int top = height() / 2 - emptyLabel_->height() / 2;
  emptyLabel_->move(left, top);
}

void ThumbnailStrip::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  UpdateThumbnailSize();
  PlaceEmptyLabel(windowClientWidth_ ? windowClientWidth_ : window()->width());
  ReportVisibleRange();
  emit resized();
}

void ThumbnailStrip::scrollContentsBy(int dx, int dy) {
  QListView::scrollContentsBy(dx, dy);
  ReportVisibleRange();
}

void ThumbnailStrip::ReportVisibleRange() {
  if (model_->Count() == 0) return;
  const int cell = std::max(1, model_->ThumbnailSize() + kSpacing);
  const int first = horizontalScrollBar()->value() / cell;
  const int last = first + viewport()->width() / cell + 1;
  model_->SetVisibleRange(first, std::min(last, model_->Count() - 1));
}

}  // namespace vantrel::app
