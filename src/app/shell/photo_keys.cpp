#include "app/shell/photo_keys.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeView>

namespace vantrel::app {

bool KeepsNavigationKeys(const QWidget* focus) {
  // A tree uses Left and Right to fold and unfold its folders, as every file tree does.
  return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus) ||
         qobject_cast<const QAbstractSlider*>(focus) || qobject_cast<const QComboBox*>(focus) ||
         qobject_cast<const QTextEdit*>(focus) || qobject_cast<const QPlainTextEdit*>(focus) ||
         qobject_cast<const QTreeView*>(focus);
}

PhotoStep PhotoStepForKey(const QKeyEvent& key, const QWidget* focus) {
  // The keypad sends its arrows with the keypad modifier; they count as plain arrows.
  if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return PhotoStep::None;
  PhotoStep step = PhotoStep::None;
  switch (key.key()) {
    case Qt::Key_Right: step = PhotoStep::Next; break;
    case Qt::Key_Left: step = PhotoStep::Previous; break;
    case Qt::Key_Home: step = PhotoStep::First; break;
    case Qt::Key_End: step = PhotoStep::Last; break;
    default: return PhotoStep::None;
  }
  return KeepsNavigationKeys(focus) ? PhotoStep::None : step;
}

}  // namespace vantrel::app
