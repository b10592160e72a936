/*
 * Builds a row of flat tool buttons, one per place, each passing its folder to the `open` callback
 * when clicked. Captions and tooltips are set only in Translate(), which finds the buttons again
 * by their object names, so it can run again whenever the language changes.
 */
#include "app/browser/places_bar.h"

#include <QDir>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

#include "app/i18n/translated_message.h"

namespace vantrel::app {

PlacesBar::PlacesBar(QString home, QString pictures, std::function<void(const QString&)> open, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("PlacesBar"));
  // The order here must match `icons` below: place i gets icons[i].
  places_ = {{"btPlaceHome", "Home", std::move(home)}, {"btPlacePictures", "Pictures", std::move(pictures)}};
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  const QStyle::StandardPixmap icons[] = {QStyle::SP_DirHomeIcon, QStyle::SP_DirIcon};
  for (size_t i = 0; i < places_.size(); ++i) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(places_[i].objectName));
    b->setIcon(style()->standardIcon(icons[i]));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    // With NoFocus a click leaves keyboard focus on the widget that had it.
    b->setFocusPolicy(Qt::NoFocus);  // the keys stay where they were
    const QString folder = places_[i].folder;
    // The folder is copied into the lambda, so a click reads nothing from places_.
    connect(b, &QToolButton::clicked, this, [open, folder] { open(folder); });
    row->addWidget(b);
  }
  row->addStretch(1);
  Translate();
}

void PlacesBar::Translate() {
  for (const Place& p : places_) {
    // Relies on the object names set in the constructor; a name with no button makes findChild
    // return null.
    QToolButton* b = Button(p.objectName);
    b->setText(Tr(p.caption));
    b->setToolTip(QDir::toNativeSeparators(p.folder));
  }
}

QToolButton* PlacesBar::Button(const char* objectName) const {
  return findChild<QToolButton*>(QString::fromLatin1(objectName));
}

}  // namespace vantrel::app
