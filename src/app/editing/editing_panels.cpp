/*
 * Builds the placeholder right column: a vertical stack of flat, right-arrowed tool buttons, one
 * per kHeadings entry, with no bodies behind them. Later calls find each button again by its
 * object name, both to translate its text and to show or hide the RAW heading, which starts
 * hidden.
 */
#include "app/editing/editing_panels.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/i18n/translated_message.h"

namespace vantrel::app {
namespace {

struct Heading {
  const char* objectName;
  const char* text;
};
// The object name is the key the lookups use, and the text is the untranslated key handed to Tr;
// the order here is the order on screen.
constexpr Heading kHeadings[] = {
    {"catpanRAW", "RAW"},
    {"catpanBrightnessContrastExposure", "Light"},
    {"catpanLevels", "Levels"},
    {"catpanTempTintSat", "Tint"},
    {"catpanColorBalance", "Color Balance"},
    {"catpanReplaceColor", "Replace Color"},
    {"catpanCurve", "Color Curve"},
    {"catpanSepia", "Sepia"},
    {"catpanLensCorrectionsDistortion", "Lens Corrections"},
    {"catpanRotate", "Rotate"},
    {"catPanCrop", "Crop"},
};

}  // namespace

PanelHeadings::PanelHeadings() : widget_(new QWidget) {
  auto* layout = new QVBoxLayout(widget_);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  for (const Heading& h : kHeadings) {
    auto* button = new QToolButton(widget_);
    button->setObjectName(QString::fromLatin1(h.objectName));
    button->setText(QString::fromLatin1(h.text));
    button->setArrowType(Qt::RightArrow);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setAutoRaise(true);
    layout->addWidget(button);
  }
  // The stretch keeps the headings packed at the top of the column.
  layout->addStretch(1);
  // The RAW heading stays hidden until ShowRAWPanel(true) is called for a RAW photo.
  ShowRAWPanel(false);
}

PanelHeadings::~PanelHeadings() = default;

void PanelHeadings::TranslateTexts() {
  for (const Heading& h : kHeadings)
    if (auto* b = widget_->findChild<QToolButton*>(QString::fromLatin1(h.objectName))) b->setText(Tr(h.text));
}

void PanelHeadings::ShowRAWPanel(bool visible) {
  if (auto* b = widget_->findChild<QToolButton*>(QStringLiteral("catpanRAW"))) b->setVisible(visible);
}

}  // namespace vantrel::app
