#include "app/browser/filter_box.h"

#include <QAbstractItemView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

namespace vantrel::app {

FilterBox::FilterBox(QWidget* parent) : QComboBox(parent) {
  setObjectName(QStringLiteral("FilterComboBox1"));
  // The box's own width comes from the panel, never from its longest entry.
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(8);
  view()->setTextElideMode(Qt::ElideRight);
}

void FilterBox::SetFilters(const std::vector<FileTypeFilterEntry>& filters) {
  clear();
  const QFontMetrics metrics = view()->fontMetrics();
  for (const FileTypeFilterEntry& f : filters) {
    const QString full = f.caption;
    addItem(metrics.elidedText(full, Qt::ElideRight, kMaxEntryWidth), f.patterns);
    setItemData(count() - 1, full, Qt::ToolTipRole);
  }
}

QString FilterBox::FullText(int index) const { return itemData(index, Qt::ToolTipRole).toString(); }

void FilterBox::showPopup() {
  QComboBox::showPopup();
  // Qt places the list in a frame of its own; keep that frame inside the screen the box is on.
  QWidget* popup = view()->window();
  if (!popup || popup == window()) return;
  const QScreen* screen = this->screen();
  if (!screen) return;
  const QRect avail = screen->availableGeometry();
  QRect g = popup->geometry();
  const int widest = std::max(width(), view()->sizeHintForColumn(0) + 2 * popup->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) +
                                           view()->verticalScrollBar()->sizeHint().width() + 8);
  g.setWidth(std::min({g.width(), widest, avail.width()}));
  if (g.right() > avail.right()) g.moveRight(avail.right());
  if (g.left() < avail.left()) g.moveLeft(avail.left());
  popup->setGeometry(g);
}

}  // namespace vantrel::app
