#pragma once
// The "Filter:" box: one entry per readable file type, caption and mask. The "All graphics" mask
// names every readable extension and is far wider than any screen, so long entries are shown
// cut with an ellipsis (the whole text is the entry's hint) and the pop-up is only as wide as
// the entries it shows, within the screen.
#include <QComboBox>
#include <vector>

#include "app/adapters/core_adapters.h"

namespace vantrel::app {

class FilterBox : public QComboBox {
  Q_OBJECT
 public:
  // Entries wider than this many pixels are cut.
  static constexpr int kMaxEntryWidth = 420;

  explicit FilterBox(QWidget* parent = nullptr);

  // Replaces the entries; each entry's data is its mask. Selects none (the caller picks one).
  void SetFilters(const std::vector<FileTypeFilterEntry>& filters);
  // The whole text of an entry (its caption and mask), which the box may show cut.
  QString FullText(int index) const;

  void showPopup() override;
};

}  // namespace vantrel::app
